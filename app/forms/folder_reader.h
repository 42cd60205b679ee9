// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <sys/stat.h>

namespace forms {

// The regular files and the sub-folders of a folder, hidden ones left out, unsorted.
struct FolderEntries
{
    QStringList files;
    QStringList folders;
};
// Throws forms::Error when the folder cannot be listed.
FolderEntries readFolderEntries(const QString& folder);
// Whether the folder can be listed now (it exists, is a folder and may be read).
bool canList(const QString& folder);

// Reads the names of a folder's regular files and sub-folders (hidden ones left out), sorted.
// A name is the bytes the folder gave, carried as native_name.h describes.
// The lists of one window share a reader, so a folder that has not changed since it was last
// read is not read again: one refresh of the lists showing a folder of 100,000 files reads it
// once.
class FolderReader
{
public:
    // Both throw forms::Error when the folder cannot be listed, unless it may be entered all
    // the same (mode 711): then it has no entries to show, and listed() is false.
    const QStringList& files(const QString& folder, bool naturalOrder);
    const QStringList& folders(const QString& folder); // natural order
    // Whether the folder last read could be listed.
    bool listed() const { return listed_; }
    // Counts the reads of a folder's entries: unchanged, what was listed from them still holds.
    quint64 generation() const { return generation_; }

private:
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified {};
        timespec changed {};
        bool operator==(const Stamp& o) const;
    };

    enum class Order { None, Plain, Natural };

    void read(const QString& folder);

    QString folder_;
    Stamp stamp_;
    QStringList files_;
    Order filesOrder_ = Order::None;
    QStringList folders_;
    bool listed_ = true;
    quint64 generation_ = 0;
};

} // namespace forms
