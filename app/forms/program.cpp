// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

// Takes the running-copy lock. QLockFile itself takes over a lock whose holder is gone; a
// file that names no holder (empty or garbled, left by a crash or a power cut while it was
// written) it would keep for good with a stale time of 0, so that is removed here, unless a
// live holder still has it open and locked (removeStaleLockFile() checks that holder's file
// lock, so a holder that is just writing its file keeps it).
LockResult takeLock(QLockFile& lock, const QString& path)
{
    if (isOtherThanFile(path))
        QFile::remove(path);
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
    }
    qWarning("No running-copy lock could be taken (%s): this copy runs without one.",
        qPrintable(failures.isEmpty() ? QStringLiteral("no folder of the user's own")
                                      : failures.join("; ")));
    return false;
}

void ProcessProgramService::end()
{
    if (lock_ && !previous_)
        lock_->unlock();
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace forms
