// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

namespace forms {

// Moves files to the desktop's trash, from where the desktop's own tools restore them.
class TrashService
{
public:
    virtual ~TrashService() = default;
    // Throws forms::Error, with the reason, when the file cannot be moved to the trash; the
    // file is then left where it is. A file is never deleted outright.
    virtual void moveToTrash(const QString& path) = 0;
};

// The freedesktop.org Trash. A file on the home trash's file system goes to the home trash
// ($XDG_DATA_HOME/Trash); one elsewhere to the trash at the top folder of its own file system,
// $topdir/.Trash/$uid when the administrator made a sticky .Trash folder there, otherwise
// $topdir/.Trash-$uid. Each file gets an info file that records where it came from; a name
// already in the trash gets a number, and nothing in the trash is ever replaced.
class FreedesktopTrash : public TrashService
{
public:
    void moveToTrash(const QString& path) override;

    // Moves the file into the trash of `topdir`, a folder above it on its file system.
    static void moveToTopdirTrash(const QString& path, const QString& topdir);
};

} // namespace forms
