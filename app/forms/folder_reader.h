#pragma once

#include <QString>
#include <QStringList>
#include <sys/stat.h>

namespace forms {

// Reads the names of a folder's regular files (hidden ones left out), sorted. The file lists
// of one window share a reader, so a folder that has not changed since it was last read is
// not read again: one refresh of three lists showing a folder of 100,000 files reads it once.
class FolderReader
{
public:
    // Throws forms::Error when the folder cannot be listed.
    const QStringList& files(const QString& folder, bool naturalOrder);

private:
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified {};
        timespec changed {};
        bool operator==(const Stamp& o) const;
    };

    QString folder_;
    Stamp stamp_;
    bool natural_ = false;
    QStringList names_;
};

} // namespace forms
