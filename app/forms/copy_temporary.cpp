// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/copy_temporary.h"

#include "app/forms/error.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace forms {

namespace {

QByteArray freshName(const QByteArray& folder)
{
    return folder + '/' + copyTemporaryPrefix
        + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// A hidden file of a name of its own in `folder`, with the mode a new file gets (the umask
// applied); -1 with errno set when none can be made.
int createNamed(const QByteArray& folder, QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = freshName(folder);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the unnamed file `fd` the name `name` in its folder.
bool linkUnnamed(int fd, const QByteArray& name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc: by the descriptor itself, which needs a privilege we may have.
    const int saved = errno;
    if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
        return true;
    errno = saved;
    return false;
}

} // namespace

CopyTemporary::CopyTemporary(const QByteArray& folder)
    : folder_(folder)
{
    sweepStaleCopies(folder_);
    fd_ = ::open(folder_.constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    // A file system without unnamed files says so in one of these ways; any other failure is
    // the folder's own and a named file would fail the same.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        fd_ = createNamed(folder_, name_);
    if (fd_ < 0)
        throw Error(systemReason());
}

CopyTemporary::~CopyTemporary()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!name_.isEmpty())
        ::unlink(name_.constData());
}

void CopyTemporary::commit(const QByteArray& target)
{
    int failure = 0;
    if (name_.isEmpty()) {
        // Named only now that it is complete; a kill from here to the rename leaves a whole
        // file of our own name, which a later sweep takes.
        for (int attempt = 0; attempt < 100 && name_.isEmpty(); ++attempt) {
            const QByteArray name = freshName(folder_);
            if (linkUnnamed(fd_, name))
                name_ = name;
            else if (errno != EEXIST)
                break;
        }
        if (name_.isEmpty())
            failure = errno;
    }
    if (::close(std::exchange(fd_, -1)) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(name_.constData(), target.constData()) != 0)
        failure = errno;
    if (failure != 0)
        throw Error(systemReason(failure));
    name_.clear();
}

void sweepStaleCopies(const QByteArray& folder, std::chrono::seconds age)
{
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return;
    const int folderFd = ::dirfd(listing);
    const std::time_t before = std::time(nullptr) - age.count();
    const std::size_t prefixLength = std::strlen(copyTemporaryPrefix);
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, copyTemporaryPrefix, prefixLength) != 0)
            continue;
        struct stat info
        { };
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_mtime < before)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace forms
