// SPDX-License-Identifier: GPL-2.0-or-later
#include "slideshow/playlist.h"

#include "app/forms/file_list.h"

int markAll(forms::FileListBox& list)
{
    // One selection range for the whole list, so that asking about a mark stays cheap in a
    // folder of any size.
    list.selectAll();
    int marked = 0;
    for (int index = 0; index < list.count(); ++index)
        marked += list.selected(index) ? 1 : 0;
    return marked;
}

QStringList markedEntries(const forms::FileListBox& list, int position, int count)
{
    QStringList names;
    int seen = 0;
    for (int index = 0; index < list.count() && names.size() < count; ++index) {
        if (list.selected(index) && ++seen >= position)
            names << list.entry(index);
    }
    return names;
}
