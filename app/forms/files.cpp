// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/files.h"

#include "app/forms/copy_temporary.h"
#include "app/forms/error.h"
#include "app/forms/native_name.h"
#include "app/forms/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

namespace {

std::optional<struct stat> statOf(const QString& path)
{
    struct stat info
    { };
    if (::stat(nativePath(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// Writes all of `data`; false with errno set when the system refuses.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

qint32 fileLength(const QString& path)
{
    const auto info = statOf(path);
    if (!info || !S_ISREG(info->st_mode))
        throw Error("File not found");
    if (info->st_size > std::numeric_limits<qint32>::max())
        throw Error("Overflow");
    return static_cast<qint32>(info->st_size);
}

QDateTime fileDateTime(const QString& path)
{
    const auto info = statOf(path);
    if (!info)
        throw Error("File not found");
    // Whole seconds, as the runtime's dates hold them: a file written a moment after midnight
    // has the date alone.
    return QDateTime::fromSecsSinceEpoch(info->st_mtim.tv_sec);
}

void copyFile(const QString& source, const QString& target)
{
    QFile in;
    try {
        openRegularFile(in, source);
    } catch (const Error& failure) {
        // The reason alone; the caller names the file.
        const QString message = failure.message();
        throw Error(message.startsWith(source + ": ") ? message.mid(source.size() + 2) : message);
    }
    struct stat from
    { };
    if (::fstat(in.handle(), &from) != 0)
        throw Error(systemReason());
    const auto to = statOf(target);
    if (to && to->st_dev == from.st_dev && to->st_ino == from.st_ino)
        throw Error("Permission denied");
    // Read-only by its mode, whoever asks: root may write anything, the copy still refuses.
    if (to && (to->st_mode & S_IWUSR) == 0)
        throw Error("Permission denied");

    // Written beside the target and put in its place when complete, so a failed copy leaves
    // the target as it was.
    CopyTemporary out(nativePath(QFileInfo(target).path()));
    if (to)
        ::fchmod(out.descriptor(), to->st_mode & 07777);
    char buffer[1 << 16];
    qint64 n = 0;
    while ((n = in.read(buffer, sizeof buffer)) > 0)
        if (!writeAll(out.descriptor(), buffer, n))
            throw Error(systemReason());
    if (n < 0 || in.error() != QFile::NoError)
        throw Error(in.errorString());
    if (::fsync(out.descriptor()) != 0)
        throw Error(systemReason());
    out.commit(nativePath(target));
}

void makeFolder(const QString& path)
{
    if (::mkdir(nativePath(path).constData(), 0777) != 0)
        throw Error("Path/File access error");
}

} // namespace forms
