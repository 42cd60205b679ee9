#include "app/forms/folder_reader.h"

#include "app/forms/error.h"
#include "app/forms/name_match.h"

#include <QFile>
#include <algorithm>
#include <ctime>
#include <dirent.h>

namespace forms {

namespace {

// The names of the regular files in `folder`. readdir tells most entries' type without
// a stat of their own.
QStringList readFolder(const QByteArray& encoded)
{
    DIR* dir = ::opendir(encoded.constData());
    if (!dir)
        throw Error("Path not found");
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info
            { };
            const QByteArray full = encoded + '/' + entry->d_name;
            isFile = ::stat(full.constData(), &info) == 0 && S_ISREG(info.st_mode);
        }
        if (isFile)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool FolderReader::Stamp::operator==(const Stamp& o) const
{
    return device == o.device && inode == o.inode && sameTime(modified, o.modified)
        && sameTime(changed, o.changed);
}

const QStringList& FolderReader::files(const QString& folder, bool naturalOrder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat info
    { };
    if (::stat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw Error("Path not found");
    const Stamp stamp { info.st_dev, info.st_ino, info.st_mtim, info.st_ctim };
    // A folder changed in the last two seconds may change again within the same tick of a
    // coarse file-system clock: it is read again until its time is safely past.
    const bool settled = std::time(nullptr) - info.st_mtim.tv_sec > 2;
    if (folder == folder_ && stamp == stamp_ && settled) {
        if (naturalOrder != natural_) {
            natural_ = naturalOrder;
            natural_ ? naturalSort(names_) : names_.sort();
        }
        return names_;
    }
    QStringList names = readFolder(encoded);
    naturalOrder ? naturalSort(names) : names.sort();
    folder_ = folder;
    stamp_ = stamp;
    natural_ = naturalOrder;
    names_ = std::move(names);
    return names_;
}

} // namespace forms
