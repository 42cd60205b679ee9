// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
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

// This program's name as QLockFile tells a process's: its file's name.
QByteArray programName()
{
    char buffer[PATH_MAX + 1];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0)
        return {};
    QByteArray path(buffer, length);
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

InstanceLockFile::~InstanceLockFile()
{
    ::close(fd_);
    ::unlink(path_.constData());
}

std::unique_ptr<InstanceLockFile> InstanceLockFile::make(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<InstanceLockFile> made(new InstanceLockFile(native, fd));
    // At once, as QLockFile does: a start at the same moment that finds the file still empty
    // leaves it to its locks' holder. flock for this machine, a record lock for a network file
    // system.
    struct flock whole
    { };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd, F_SETLK, &whole) != 0)
        return nullptr; // removed again; QLockFile tries and says why
    const QByteArray lines = QByteArray::number(::getpid()) + '\n' + programName() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
        + QSysInfo::bootUniqueId() + '\n';
    if (::write(fd, lines.constData(), size_t(lines.size())) != lines.size())
        return nullptr;
    return made;
}

namespace {

enum class LockResult { Taken, HeldByLiveCopy, Failed };

// Takes the running-copy lock: made where no file stands, else through QLockFile. QLockFile
// itself takes over a lock whose holder is gone; a file that names no holder (empty or garbled,
// left by a crash or a power cut while it was written) it would keep for good with a stale time
// of 0, so that is removed here, unless a live holder still has it open and locked
// (removeStaleLockFile() checks that holder's file lock, so a holder that is just writing its
// file keeps it).
LockResult takeLock(std::unique_ptr<InstanceLockFile>& made, QLockFile& lock, const QString& path)
{
    if (isOtherThanFile(path))
        QFile::remove(path);
    if ((made = InstanceLockFile::make(path)))
        return LockResult::Taken;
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
    // Qt gives the runtime folder only when it is this user's alone (mode 0700). The private
    // folder is made only when that one cannot hold the lock.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // A start is refused only when a live copy holds the lock; any other failure tries the
    // next folder.
    QStringList failures;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString folder = attempt == 0 ? runtime : privateFolder();
        if (folder.isEmpty() || (attempt == 1 && folder == runtime))
            continue;
        const QString path = folder + "/lumora-viewer.lock";
        auto lock = std::make_unique<QLockFile>(path);
        // Held for the whole run: never stale by age.
        lock->setStaleLockTime(0);
        switch (takeLock(made_, *lock, path)) {
        case LockResult::Taken:
            if (!made_)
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
    }
    qWarning("No running-copy lock could be taken (%s): this copy runs without one.",
        qPrintable(failures.isEmpty() ? QStringLiteral("no folder of the user's own")
                                      : failures.join("; ")));
    return false;
}

void ProcessProgramService::end()
{
    made_.reset();
    if (lock_ && !previous_)
        lock_->unlock();
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace forms
