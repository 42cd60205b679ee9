// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktop/Form2.h"

#include "app/Form1.h"
#include "app/dialog_parts.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/error.h"
#include "app/forms/event_guard.h"
#include "app/forms/messages.h"
#include "app/forms/native_name.h"
#include "app/forms/plain_text.h"
#include "app/settings/Registry.h"

#include <QAction>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

// Lets the user choose the folder that the main window jumps to, or clear it. The choice lives in
// the "AutoJump" setting, where an empty text means that no folder is set. Form_Load shows the
// stored value; the OK and Disabled buttons write a new one and then switch the main window's
// goto1 to match. A drive change opens that drive in the folder list, and a failed one puts the
// drive list back.
const QString nextTimeText
    = QStringLiteral("OK!..It will take effect when you run Lumora Viewer next time.");

} // namespace

Form2::Form2(Form1& main)
    : QWidget(&main)
    , main_(main)
{
    dialog::makeDialog(this, "Default Folder...", 4215, 4935);
    Label2 = dialog::label(this, "Please Select a folder and then click \"OK\" button",
        dialog::twips(120, 240, 3615, 375));
    dialog::setBackground(Label2, dialog::lightGrey);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label2->setWordWrap(true);
    Label1 = dialog::label(this, "Current Default Folder :", dialog::twips(120, 600, 1815, 255));
    Label4 = forms::plainLabel(dialog::label(this, QString(), dialog::twips(120, 960, 3855, 495)));
    Label4->setWordWrap(true);
    // Label4 and Label5 occupy the same place, so both start hidden and Form_Load shows exactly
    // one of them.
    Label4->hide();
    Label5 = dialog::label(this, "Disabled!", dialog::twips(120, 960, 3855, 255));
    dialog::setBackground(Label5, dialog::paleGrey);
    Label5->hide();
    Drive1 = dialog::place(new forms::DriveListBox(this), dialog::twips(120, 1560, 3855, 315));
    Dir1 = dialog::place(new forms::DirListBox(this), dialog::twips(120, 2040, 3855, 2115));
    dialog::setBackground(Drive1, dialog::paleGrey);
    dialog::setBackground(Dir1, dialog::paleGrey);
    dialog::separator(this, 4320);
    Command3
        = dialog::place(new QPushButton("&Disabled ", this), dialog::twips(120, 4440, 1335, 375));
    Command1 = dialog::place(new QPushButton("&OK", this), dialog::twips(2280, 4440, 855, 375));
    Command2 = dialog::place(new QPushButton("&Cancel", this), dialog::twips(3240, 4440, 855, 375));

    // Changes made while restoringDrive_ is set are ignored; otherwise putting the drive back
    // after a failure could run Drive1_Change again and repeat the message.
    Drive1->onChange = [this] {
        if (!restoringDrive_)
            Drive1_Change();
    };
    const auto on = [this](QPushButton* button, void (Form2::*handler)()) {
        dialog::onEvent(button, &QPushButton::clicked, this, handler);
    };
    on(Command1, &Form2::Command1_Click);
    on(Command2, &Form2::Command2_Click);
    on(Command3, &Form2::Command3_Click);
}

void Form2::Form_Load()
{
    const QString autoJump
        = Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, "AutoJump");
    // With no default folder there is nothing to clear, so the button is off.
    Command3->setEnabled(!autoJump.isEmpty());
    Label4->setText(forms::displayName(autoJump));
    Label4->setVisible(!autoJump.isEmpty());
    Label5->setVisible(autoJump.isEmpty());
}

void Form2::Drive1_Change()
{
    try {
        forms::openWorkingDrive(*Dir1, Drive1->drive());
    } catch (const forms::Error&) {
        forms::MsgBox(
            "Device is not accessible or ready", forms::MsgIcon::Critical, forms::viewerCaption);
        // Back to the drive of the folder shown, which stays as it is.
        const QScopedValueRollback restoring(restoringDrive_, true);
        // The rollback object clears the flag on leaving this block, even when setDrive throws, so
        // later choices by the user are handled again.
        Drive1->setDrive(Dir1->path());
    }
}

// Stores first: if that fails, the dialog stays open and the main window's command is left as it
// was.
void Form2::Command1_Click()
{
    if (!dialog::storeSetting("AutoJump", Dir1->path()))
        return;
    forms::MsgBox(nextTimeText, forms::MsgIcon::None, forms::viewerCaption);
    close();
    main_.goto1->setEnabled(true);
}

void Form2::Command3_Click()
{
    // The empty value is what Form_Load and the main window's goto1_Click read as no default
    // folder.
    if (!dialog::storeSetting("AutoJump", QString()))
        return;
    forms::MsgBox(nextTimeText, forms::MsgIcon::None, forms::viewerCaption);
    close();
    main_.goto1->setEnabled(false);
}

void Form2::Command2_Click()
{
    close();
}
