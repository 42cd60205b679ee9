// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/forms/error.h"
#include "app/forms/native_name.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

// Opens `path` for reading into `file` without ever blocking: a FIFO or device named like a
// picture would block open() or read() for good. The check is made on the opened descriptor,
// not the name, so a file swapped after a look at its name is still refused. Throws
// forms::Error with the system's reason, or "not a regular file".
inline void openRegularFile(QFile& file, const QString& path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Error(
            QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info
    { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Error(QStringLiteral("%1: not a regular file").arg(path));
    }
    // Reads of a regular file never block; clear the flag all the same for plain semantics.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
}

} // namespace forms
