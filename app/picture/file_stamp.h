// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <ctime>
#include <optional>
#include <sys/types.h>

namespace forms {

// What the system tells of a file's identity and content: the same path with the same stamp
// holds the same bytes, as far as anyone can tell without reading them. A file replaced by
// another (a new inode), rewritten in place (new change time) or touched is told apart.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    // Empty when the file cannot be looked at (gone, unreadable folder).
    static std::optional<FileStamp> of(const QString& path);
    bool operator==(const FileStamp& other) const;
};

} // namespace forms
