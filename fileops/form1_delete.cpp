// SPDX-License-Identifier: GPL-2.0-or-later
// "Delete File...": the selected file to the trash, after the user agrees.
#include "app/Form1.h"

#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/messages.h"
#include "app/paths.h"
#include "fileops/RecycleBin.h"

#include <QLabel>

void Form1::wireDelete()
{
    wire(delete_, &Form1::delete_Click);
}

void Form1::delete_Click()
{
    try {
        if (Label7->text().isEmpty()) {
            forms::MsgBox("Please Select A File", forms::MsgIcon::Critical, forms::viewerCaption);
            return;
        }
        if (File1->fileName().isEmpty())
            return;
        RecycleBin::moveToTrash(joinPath(File1->path(), File1->fileName()));
        // Whatever the outcome: the lists are read again and the pane is cleared.
        Dir1_Change();
    } catch (const forms::Error&) {
        // A failure around the move ends the command without a message.
    }
}
