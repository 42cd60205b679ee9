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

// Reads the names of a folder's regular files (in the folder's own order) and sub-folders
// (sorted), hidden ones left out.
// A name is the bytes the folder gave, carried as native_name.h describes.
// The lists of one window share a reader, so a folder that has not changed since it was last
// read is not read again: one refresh of the lists showing a folder of 100,000 files reads it
// once.
class FolderReader
{
public:
    // Both throw forms::Error when the folder cannot be listed, unless it may be entered all
    // the same (mode 711): then it has no entries to show, and listed() is false.
    // The files are left unsorted: each list sorts only the names it shows.
    const QStringList& files(const QString& folder);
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

    void read(const QString& folder);

    QString folder_;
    Stamp stamp_;
    QStringList files_;
    QStringList folders_;
    bool listed_ = true;
    quint64 generation_ = 0;
};

} // namespace forms
