// SPDX-License-Identifier: GPL-2.0-or-later
// Handing the shown file to its associated program, and the browsed folder to the file
// manager. Neither is waited for.
#include "app/Form1.h"

#include "app/forms/file_list.h"
#include "app/forms/messages.h"
#include "app/forms/services.h"
#include "app/platform/launcher.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

// The working folder handed over: the folder of the program's own executable.
QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

void Form1::wireHandoffs()
{
    wire(run1, &Form1::run1_Click);
    wire(LoadF, &Form1::LoadF_Click);
}

void Form1::run1_Click()
{
    if (Label3->text().isEmpty()) {
        forms::MsgBox("Please Select A File", forms::MsgIcon::Critical, forms::viewerCaption);
        return;
    }
    forms::services().launcher().open(Label3->text(), programFolder());
}

void Form1::LoadF_Click()
{
    forms::services().launcher().open(File1->path(), programFolder());
}
