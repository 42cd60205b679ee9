// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QStringList>

namespace forms {
class FileListBox;
}

// The slideshow playlist: the entries of a multi-select file list marked for a show.

// Marks every entry and gives the number marked.
int markAll(forms::FileListBox& list);

// The names of the marked entries from the 1-based `position` among the marked ones on, at
// most `count` of them, in the list's order.
QStringList markedEntries(const forms::FileListBox& list, int position, int count);
