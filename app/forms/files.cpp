#include "app/forms/files.h"

#include "app/forms/error.h"
#include "app/forms/native_name.h"
#include "app/forms/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// A new file beside `target`, under a name of its own, with the mode a new file gets (the
// umask applied). Its native path goes to `name`; -1 when none can be made.
int createBeside(const QString& target, QByteArray& name)
{
    const QByteArray folder = nativePath(QFileInfo(target).path());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/.lumora-copy-"
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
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
    } catch (const Error&) {
        throw Error("File not found");
    }
    struct stat from
    { };
    if (::fstat(in.handle(), &from) != 0)
        throw Error("File not found");
    const auto to = statOf(target);
    if (to && to->st_dev == from.st_dev && to->st_ino == from.st_ino)
        throw Error("Permission denied");
    // Read-only by its mode, whoever asks: root may write anything, the copy still refuses.
    if (to && (to->st_mode & S_IWUSR) == 0)
        throw Error("Permission denied");

    // Written beside the target and renamed over it, so a failed copy leaves the target as it
    // was.
    QByteArray temporary;
    const int out = createBeside(target, temporary);
    if (out < 0)
        throw Error("Permission denied");
    if (to)
        ::fchmod(out, to->st_mode & 07777);
    char buffer[1 << 16];
    bool written = true;
    for (qint64 n; written && (n = in.read(buffer, sizeof buffer)) > 0;)
        written = writeAll(out, buffer, n);
    written = written && in.error() == QFile::NoError && ::fsync(out) == 0;
    written = ::close(out) == 0 && written;
    if (!written || ::rename(temporary.constData(), nativePath(target).constData()) != 0) {
        ::unlink(temporary.constData());
        throw Error("Disk full");
    }
}

void makeFolder(const QString& path)
{
    if (::mkdir(nativePath(path).constData(), 0777) != 0)
        throw Error("Path/File access error");
}

} // namespace forms
