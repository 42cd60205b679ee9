// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktop/Form5.h"

#include "app/dialog_parts.h"
#include "app/forms/event_guard.h"
#include "app/forms/messages.h"
#include "app/settings/Registry.h"
#include "desktop/artwork.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

// Lets the user pick one of two radio buttons and stores the pick as the TrayIcon setting. The
// constructor builds and wires the controls but checks neither button, so Form_Load has to run
// afterwards to mark the stored choice. Clicks on the captions are passed on to the radio buttons,
// and nothing is written until OK; Cancel just closes.
Form5::Form5(QWidget* main)
    : QWidget(main)
{
    dialog::makeDialog(this, "Minimize to TrayIcon", 2535, 2175);
    Picture1 = dialog::place(new QLabel(this), dialog::twips(360, 360, 1740, 465));
    Picture1->setPixmap(QPixmap::fromImage(artwork::trayStrip()));
    Frame1 = dialog::place(new QGroupBox(this), dialog::twips(120, 840, 2295, 1215));
    // The radio buttons carry no text and share Frame1 as parent, which is what makes Qt keep them
    // mutually exclusive.
    Option2 = dialog::place(new QRadioButton(Frame1), dialog::twips(120, 240, 255, 255));
    Label2 = dialog::place(
        new dialog::ClickLabel("Enabled", Frame1), dialog::twips(360, 240, 855, 255));
    Option1 = dialog::place(new QRadioButton(Frame1), dialog::twips(120, 720, 255, 255));
    Label3 = dialog::place(
        new dialog::ClickLabel("Disabled", Frame1), dialog::twips(360, 720, 855, 255));
    Command1 = dialog::place(new QPushButton("&OK", Frame1), dialog::twips(1320, 240, 855, 375));
    Command2
        = dialog::place(new QPushButton("&Cancel", Frame1), dialog::twips(1320, 720, 855, 375));

    Label2->onClick = [this] { Label2_Click(); };
    Label3->onClick = [this] { Label3_Click(); };
    const auto on = [this](QPushButton* button, void (Form5::*handler)()) {
        dialog::onEvent(button, &QPushButton::clicked, this, handler);
    };
    on(Command1, &Form5::Command1_Click);
    on(Command2, &Form5::Command2_Click);
}

void Form5::Form_Load()
{
    // Just the exact text "1" selects Enabled; any other text selects Disabled, so one button ends
    // up checked either way.
    const bool enabled
        = Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, "TrayIcon")
        == QLatin1StringView("1");
    (enabled ? Option2 : Option1)->setChecked(true);
}

void Form5::Label2_Click()
{
    Option2->setChecked(true);
}

void Form5::Label3_Click()
{
    Option1->setChecked(true);
}

void Form5::Command1_Click()
{
    // When storing fails, the dialog stays open with the choice intact and the message below is
    // not shown.
    if (!dialog::storeSetting("TrayIcon", Option2->isChecked() ? "1" : ""))
        return;
    forms::MsgBox("OK!..It will take effect when you run Lumora Viewer next time.",
        forms::MsgIcon::None, forms::viewerCaption);
    close();
}

void Form5::Command2_Click()
{
    close();
}
