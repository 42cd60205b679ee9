// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/platform/trash.h"

#include "app/forms/error.h"
#include "app/forms/native_name.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

namespace {

// Past this many files of one name the trash is taken to be unusable.
constexpr int maxTrashNumber = 100000;

Error trashSystemError(int err)
{
    return Error(QString::fromLocal8Bit(std::strerror(err)));
}

QByteArray trashJoin(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray trashParent(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray trashBaseName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray absoluteNative(const QString& path)
{
    return nativePath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// The file's path with its folder resolved (no links, no "." or ".."); the file itself, a
// link perhaps, is what moves. Throws when the file is not there.
QByteArray resolvedFile(const QByteArray& path)
{
    struct stat file
    { };
    if (::lstat(path.constData(), &file) != 0)
        throw trashSystemError(errno);
    char* real = ::realpath(trashParent(path).constData(), nullptr);
    if (!real)
        throw trashSystemError(errno);
    const QByteArray folder(real);
    std::free(real);
    return trashJoin(folder, trashBaseName(path));
}

// Makes the folder (mode 0700) when it is missing. True when it is then a folder of ours and
// not a link; otherwise `err` tells why.
bool ownTrashFolder(const QByteArray& path, int& err)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        err = errno;
        return false;
    }
    struct stat folder
    { };
    if (::lstat(path.constData(), &folder) != 0) {
        err = errno;
        return false;
    }
    if (!S_ISDIR(folder.st_mode) || folder.st_uid != ::getuid()) {
        err = ENOTDIR;
        return false;
    }
    return true;
}

// The name for the n-th file of one name in the trash: "a.jpg", "a.2.jpg", "a.3.jpg", ...
QByteArray numberedName(const QByteArray& name, int n)
{
    if (n == 1)
        return name;
    const QByteArray number = '.' + QByteArray::number(n);
    const qsizetype dot = name.indexOf('.', 1);
    return dot < 0 ? name + number : name.left(dot) + number + name.mid(dot);
}

bool writeTrashInfo(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

// The info file's text: the original path's bytes escaped as in URLs (absolute for the home
// trash, relative to the top folder otherwise) and the deletion time in local time.
QByteArray trashInfo(const QByteArray& originalPath, const QDateTime& deletion)
{
    return "[Trash Info]\nPath=" + originalPath.toPercentEncoding("/")
        + "\nDeletionDate=" + deletion.toString("yyyy-MM-dd'T'HH:mm:ss").toLatin1() + '\n';
}

// Renames, but fails with EEXIST rather than replace anything at `to`.
bool moveWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot be asked not to replace: look first.
    struct stat existing
    { };
    if (::lstat(to.constData(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// Moves `file` into the trash folder `can`, recording `recorded` as where it came from.
void moveIntoTrash(const QByteArray& file, const QByteArray& can, const QByteArray& recorded)
{
    const QByteArray files = trashJoin(can, "files");
    const QByteArray info = trashJoin(can, "info");
    int err = 0;
    if (!ownTrashFolder(files, err) || !ownTrashFolder(info, err))
        throw trashSystemError(err);
    const QByteArray text = trashInfo(recorded, QDateTime::currentDateTime());
    const QByteArray name = trashBaseName(file);
    for (int n = 1; n <= maxTrashNumber; ++n) {
        const QByteArray entry = numberedName(name, n);
        const QByteArray infoFile = trashJoin(info, entry + ".trashinfo");
        // The info file comes first and claims the name: O_EXCL never opens one that exists.
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw trashSystemError(errno);
        }
        const bool written = writeTrashInfo(fd, text);
        const int writeError = errno;
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            err = written ? errno : writeError;
            ::unlink(infoFile.constData());
            throw trashSystemError(err);
        }
        if (moveWithoutReplacing(file, trashJoin(files, entry)))
            return;
        err = errno;
        ::unlink(infoFile.constData());
        if (err != EEXIST) // else a file of that name without its info: kept, and on to the next
            throw trashSystemError(err);
    }
    throw Error("Too many files of this name in the trash");
}

void moveIntoTopdirTrash(const QByteArray& file, const QByteArray& topdir)
{
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray prefix = topdir.endsWith('/') ? topdir : topdir + '/';
    const QByteArray recorded = file.startsWith(prefix) ? file.mid(prefix.size()) : file;
    int err = 0;
    // The administrator's shared trash counts only as a sticky folder that is not a link.
    const QByteArray shared = trashJoin(topdir, ".Trash");
    struct stat sharedFolder
    { };
    if (::lstat(shared.constData(), &sharedFolder) == 0 && S_ISDIR(sharedFolder.st_mode)
        && (sharedFolder.st_mode & S_ISVTX) != 0) {
        const QByteArray mine = trashJoin(shared, uid);
        if (ownTrashFolder(mine, err)) {
            moveIntoTrash(file, mine, recorded);
            return;
        }
    }
    const QByteArray own = trashJoin(topdir, ".Trash-" + uid);
    if (!ownTrashFolder(own, err))
        throw Error("No trash folder can be made on this drive: "
            + QString::fromLocal8Bit(std::strerror(err)));
    moveIntoTrash(file, own, recorded);
}

// The device of `path`, or of the nearest folder above it that exists.
dev_t deviceOf(QByteArray path)
{
    struct stat st
    { };
    while (::stat(path.constData(), &st) != 0 && path != "/")
        path = trashParent(path);
    return st.st_dev;
}

// The top folder of the file's file system: the highest folder above it on the same device.
QByteArray topdirOf(const QByteArray& file, dev_t device)
{
    QByteArray folder = trashParent(file);
    while (folder != "/") {
        const QByteArray above = trashParent(folder);
        struct stat st
        { };
        if (::stat(above.constData(), &st) != 0 || st.st_dev != device)
            break;
        folder = above;
    }
    return folder;
}

} // namespace

void FreedesktopTrash::moveToTrash(const QString& path)
{
    const QByteArray file = resolvedFile(absoluteNative(path));
    struct stat st
    { };
    if (::lstat(file.constData(), &st) != 0)
        throw trashSystemError(errno);
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QByteArray home = trashJoin(nativePath(dataHome), "Trash");
    if (st.st_dev != deviceOf(home)) {
        moveIntoTopdirTrash(file, topdirOf(file, st.st_dev));
        return;
    }
    int err = EACCES;
    if (!QDir().mkpath(dataHome) || !ownTrashFolder(home, err))
        throw Error("No trash folder can be made in the home folder: "
            + QString::fromLocal8Bit(std::strerror(err)));
    moveIntoTrash(file, home, file);
}

void FreedesktopTrash::moveToTopdirTrash(const QString& path, const QString& topdir)
{
    moveIntoTopdirTrash(resolvedFile(absoluteNative(path)), nativePath(QDir::cleanPath(topdir)));
}

} // namespace forms
