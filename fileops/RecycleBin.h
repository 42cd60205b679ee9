// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// Deleting a file as the desktop does: the user is asked first, then the file goes to the
// trash, from where the desktop's tools restore it. Nothing is ever deleted outright.
namespace RecycleBin {

// Asks "Do you want to move 'name' to the Trash?" (No is the default) and, on Yes, moves the
// file to the trash. A file that cannot be moved is reported in a message box and stays where
// it is.
void moveToTrash(const QString& path);

} // namespace RecycleBin
