#include "app/forms/program.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

namespace {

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

// Takes the running-copy lock. QLockFile itself takes over a lock whose holder is gone; a
// file that names no holder (empty or garbled, left by a crash or a power cut while it was
// written) it would keep for good with a stale time of 0, so that is removed here, unless a
// live holder still has it open and locked (removeStaleLockFile() checks that holder's file
// lock, so a holder that is just writing its file keeps it).
bool takeLock(QLockFile& lock, const QString& path)
{
    if (isOtherThanFile(path))
        QFile::remove(path);
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError || lock.getLockInfo(nullptr, nullptr, nullptr))
        return false;
    return lock.removeStaleLockFile() && lock.tryLock(0);
}

} // namespace

bool ProcessProgramService::previousInstance()
{
    if (!lock_) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QDir().mkpath(dir);
        const QString path = dir + "/lumora-viewer.lock";
        lock_ = std::make_unique<QLockFile>(path);
        // Held for the whole run: never stale by age.
        lock_->setStaleLockTime(0);
        previous_ = !takeLock(*lock_, path);
    }
    return previous_;
}

void ProcessProgramService::end()
{
    if (lock_ && !previous_)
        lock_->unlock();
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace forms
