// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/folder_reader.h"

#include "app/forms/error.h"
#include "app/forms/name_match.h"
#include "app/forms/native_name.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>

namespace forms {

namespace {

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Why a folder cannot be listed: "Path not found" only for one that is not there.
Error listingFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Error("Path not found");
    case EACCES:
    case EPERM:
        return Error("Permission denied");
    default:
        return Error(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Whether the folder's entries can be reached by name (the folder may be searched).
bool canEnter(const QString& folder)
{
    struct stat info
    { };
    return ::stat((nativePath(folder) + "/.").constData(), &info) == 0;
}

} // namespace

FolderEntries readFolderEntries(const QString& folder)
{
    // readdir tells most entries' type without a stat of their own. Names are kept as the
    // bytes the folder gave, so each one names its file again.
    const QByteArray encoded = nativePath(folder);
    DIR* dir = ::opendir(encoded.constData());
    if (!dir)
        throw listingFailure(errno);
    FolderEntries entries;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue; // hidden, and the folder itself and its parent
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat info
            { };
            const QByteArray full = encoded + '/' + entry->d_name;
            const bool known = ::stat(full.constData(), &info) == 0;
            type = known && S_ISREG(info.st_mode) ? DT_REG
                : known && S_ISDIR(info.st_mode)  ? DT_DIR
                                                  : DT_UNKNOWN;
        }
        if (type == DT_REG)
            entries.files.append(nameFromNative(entry->d_name));
        else if (type == DT_DIR)
            entries.folders.append(nameFromNative(entry->d_name));
    }
    ::closedir(dir);
    return entries;
}

bool canList(const QString& folder)
{
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

bool FolderReader::Stamp::operator==(const Stamp& o) const
{
    return device == o.device && inode == o.inode && sameTime(modified, o.modified)
        && sameTime(changed, o.changed);
}

void FolderReader::read(const QString& folder)
{
    struct stat info
    { };
    if (::stat(nativePath(folder).constData(), &info) != 0)
        throw listingFailure(errno);
    if (!S_ISDIR(info.st_mode))
        throw Error("Path not found");
    const Stamp stamp { info.st_dev, info.st_ino, info.st_mtim, info.st_ctim };
    // A folder changed in the last two seconds may change again within the same tick of a
    // coarse file-system clock: it is read again until its time is safely past.
    const bool settled = std::time(nullptr) - info.st_mtim.tv_sec > 2;
    if (folder == folder_ && stamp == stamp_ && settled)
        return;
    FolderEntries entries;
    bool listed = true;
    try {
        entries = readFolderEntries(folder);
    } catch (const Error&) {
        // A folder that may be entered but not read: its files can be opened by name.
        if (!canEnter(folder))
            throw;
        listed = false;
    }
    folder_ = folder;
    listed_ = listed;
    stamp_ = stamp;
    files_ = std::move(entries.files);
    folders_ = std::move(entries.folders);
    naturalSort(folders_);
    ++generation_;
}

const QStringList& FolderReader::files(const QString& folder)
{
    read(folder);
    return files_;
}

const QStringList& FolderReader::folders(const QString& folder)
{
    read(folder);
    return folders_;
}

} // namespace forms
