// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/file_stamp.h"

#include "app/forms/native_name.h"

#include <sys/stat.h>

namespace forms {

std::optional<FileStamp> FileStamp::of(const QString& path)
{
    struct stat info
    { };
    if (::stat(nativePath(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp { info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim };
}

// The change time tells apart a file rewritten at the same size whose modification time was then
// put back. Times are compared to the nanosecond, field by field, since timespec has no comparison
// of its own.
bool FileStamp::operator==(const FileStamp& o) const
{
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == o.device && inode == o.inode && size == o.size && same(modified, o.modified)
        && same(changed, o.changed);
}

} // namespace forms
