// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

namespace {

QString lockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::PermissionError:
        return QStringLiteral("permission denied");
    case QLockFile::UnknownError:
        return QStringLiteral("it cannot be written (a full disk?)");
    default:
        return QStringLiteral("it cannot be made");
    }
}

// True when something other than a regular file stands at `path` (a FIFO, a socket, a folder,
// a symbolic link). It is looked at through a descriptor opened without blocking: QLockFile
// reads the file to learn its holder, and that read would wait for good on a FIFO.
bool isOtherThanFile(const QString& path)
{
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENXIO;
    struct stat info
    { };
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return !regular;
}

enum class LockResult { Taken, HeldByLiveCopy, Failed };

// The program's name as QLockFile records it: the name of the running executable.
QByteArray programName()
{
    std::array<char, PATH_MAX> link {};
    const ssize_t size = ::readlink("/proc/self/exe", link.data(), link.size());
    QByteArray target(link.data(), std::max<ssize_t>(size, 0));
    const QByteArray deleted(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target.mid(target.lastIndexOf('/') + 1);
}

// Makes the lock file where none is, as QLockFile makes it (the holder's process number,
// program name and host, the machine's and the boot's ids, under an exclusive file lock) but
// without waiting for the disk to hold it, which QLockFile does and which takes milliseconds on
// a busy disk: a file that a power cut leaves empty is taken over as any that names no holder.
// It is written and locked under a name of this copy's own and then linked into place, so the
// lock file is never seen empty and unlocked: a copy starting at the same moment would take
// such a file for a left one, remove it and take the lock as well.
// The open descriptor, or -1 and why not (LockFailedError: a file is in its place, or this
// folder cannot link, so QLockFile is to try).
int makeLockFile(const QString& path, QLockFile::LockError& error)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray own = native + '.' + QByteArray::number(QCoreApplication::applicationPid());
    const auto create
        = [&own] { return ::open(own.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); };
    int fd = create();
    if (fd < 0 && errno == EEXIST) {
        ::unlink(own.constData()); // an ended copy's of the same process number
        fd = create();
    }
    if (fd < 0) {
        error = errno == EACCES || errno == EROFS ? QLockFile::PermissionError
                                                  : QLockFile::UnknownError;
        return -1;
    }
    const QByteArray contents = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + programName() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n'
        + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
    // As QLockFile, a file system without file locks leaves the file without one.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    bool written = true;
    for (qsizetype done = 0; written && done < contents.size();) {
        const ssize_t n = ::write(fd, contents.constData() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? n : 0;
    }
    const bool linked = written && ::link(own.constData(), native.constData()) == 0;
    ::unlink(own.constData());
    if (!linked) {
        ::close(fd);
        error = written ? QLockFile::LockFailedError : QLockFile::UnknownError;
        return -1;
    }
    error = QLockFile::NoError;
    return fd;
}

// Takes the running-copy lock where a file is in its place already. QLockFile itself takes
// over a lock whose holder is gone; a
// file that names no holder (empty or garbled, left by a crash or a power cut while it was
// written) it would keep for good with a stale time of 0, so that is removed here, unless a
// live holder still has it open and locked (removeStaleLockFile() checks that holder's file
// lock, so a holder that is just writing its file keeps it).
LockResult takeLock(QLockFile& lock, const QString& path)
{
    if (lock.tryLock(0))
        return LockResult::Taken;
    if (lock.error() != QLockFile::LockFailedError)
        return LockResult::Failed;
    if (lock.getLockInfo(nullptr, nullptr, nullptr))
        return LockResult::HeldByLiveCopy;
    if (lock.removeStaleLockFile() && lock.tryLock(0))
        return LockResult::Taken;
    // Something that is not a lock file (a folder) stands in its place for good.
    return isOtherThanFile(path) ? LockResult::Failed : LockResult::HeldByLiveCopy;
}

// A folder of the user's alone under the cache folder, for when the session's runtime folder
// cannot be had or cannot hold the lock (another user made it first, it is full): made mode
// 0700, and used only when it is a real folder owned by this user. Empty when it cannot be.
QString privateFolder()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/lumora-viewer/runtime");
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), 0700);
    struct stat info
    { };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid())
        return {};
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
}

} // namespace

bool ProcessProgramService::previousInstance()
{
    if (asked_)
        return previous_;
    asked_ = true;
    // A start is refused only when a live copy holds the lock; any other failure tries the
    // next folder. Gives whether a copy runs, nothing when the folder cannot hold the lock.
    QStringList failures;
    const auto lockIn = [this, &failures](const QString& folder) -> std::optional<bool> {
        const QString path = folder + "/lumora-viewer.lock";
        QLockFile::LockError error = QLockFile::NoError;
        int fd = makeLockFile(path, error);
        // Something other than a file in its place (a FIFO, a socket, a link) is removed.
        if (fd < 0 && error == QLockFile::LockFailedError && isOtherThanFile(path)) {
            QFile::remove(path);
            fd = makeLockFile(path, error);
        }
        if (fd >= 0) {
            madeLock_ = fd;
            madeLockPath_ = path;
            folder_ = folder;
            return false;
        }
        if (error != QLockFile::LockFailedError) {
            failures << path + ": " + lockErrorText(error);
            return std::nullopt;
        }
        auto lock = std::make_unique<QLockFile>(path);
        // Held for the whole run: never stale by age.
        lock->setStaleLockTime(0);
        switch (takeLock(*lock, path)) {
        case LockResult::Taken:
            lock_ = std::move(lock);
            folder_ = folder;
            return false;
        case LockResult::HeldByLiveCopy:
            folder_ = folder;
            previous_ = true;
            return true;
        case LockResult::Failed:
            failures << path + ": " + lockErrorText(lock->error());
            break;
        }
        return std::nullopt;
    };
    // Qt gives the runtime folder only when it is this user's alone (mode 0700). The folder
    // under the cache folder is made only when that one cannot hold the lock.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        if (const std::optional<bool> running = lockIn(runtime))
            return *running;
    if (const QString own = privateFolder(); !own.isEmpty() && own != runtime)
        if (const std::optional<bool> running = lockIn(own))
            return *running;
    qWarning("No running-copy lock could be taken (%s): this copy runs without one.",
        qPrintable(failures.isEmpty() ? QStringLiteral("no folder of the user's own")
                                      : failures.join("; ")));
    return false;
}

ProcessProgramService::~ProcessProgramService()
{
    unlock();
}

void ProcessProgramService::unlock()
{
    if (lock_)
        lock_->unlock();
    if (madeLock_ >= 0) {
        // As QLockFile gives up its file: closed, then removed.
        ::close(madeLock_);
        madeLock_ = -1;
        QFile::remove(madeLockPath_);
    }
}

void ProcessProgramService::end()
{
    if (!previous_)
        unlock();
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace forms
