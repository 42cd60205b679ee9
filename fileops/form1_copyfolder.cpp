// SPDX-License-Identifier: GPL-2.0-or-later
// Opening the dialog that copies the selected file to a chosen folder.
#include "app/Form1.h"

#include "fileops/Form10.h"

void Form1::wireCopyFolder()
{
    wire(selectfolder, &Form1::selectfolder_Click);
}

void Form1::selectfolder_Click()
{
    // An open dialog only comes forward; its load does not run again.
    if (!form10_) {
        form10_ = new Form10(*this); // deletes itself when Cancel closes it
        form10_->Form_Load();
    }
    form10_->show();
    form10_->raise();
    form10_->activateWindow();
}

Form10* Form1::form10() const
{
    return form10_;
}

void Form1::unloadCopyDialog()
{
    if (form10_)
        form10_->unload();
}
