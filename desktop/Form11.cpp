// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktop/Form11.h"

#include "app/Form1.h"
#include "app/dialog_parts.h"
#include "app/forms/event_guard.h"
#include "app/settings/Registry.h"
#include "desktop/artwork.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The usage line of a frame, left of its button; two lines where the font needs them.
QLabel* usage(QWidget* frame, const QString& text)
{
    // The text ends at 240 + 3150 = 3390 twips, just short of the button that starts at 3480 in
    // the same frame.
    QLabel* shown = dialog::label(frame, text, dialog::twips(240, 420, 3150, 555));
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return shown;
}

// Makes a box without a caption of its own; a separate label to its left names it. The boxes share
// one row, so only the left edge differs.
QCheckBox* informationBox(QWidget* parent, int left)
{
    auto* box = dialog::place(new QCheckBox(parent), dialog::twips(left, 480, 255, 255));
    dialog::setTextColour(box, Qt::black);
    return box;
}

} // namespace

// Builds the frames from the outside in, since each child is placed relative to its parent frame,
// and connects the handlers last. No setting is read here: the boxes stay clear until Form_Load
// fills them.
Form11::Form11(Form1& main)
    : QWidget(&main)
    , main_(main)
{
    dialog::makeDialog(this, "Lumora Viewer's Properties", 5055, 5895);

    Frame1 = dialog::frame(this, "Start Up Setting ", dialog::twips(0, 120, 5055, 2895));
    Frame2 = dialog::frame(Frame1, "Default Folder to Load", dialog::twips(240, 240, 4575, 1215));
    Label1 = usage(Frame2, "Usage: Load your Favourite Images Folder ");
    Command1 = dialog::pictureButton(
        Frame2, artwork::folderButton(), dialog::twips(3480, 240, 855, 855));
    Frame3 = dialog::frame(Frame1, "Minimize to Systray ", dialog::twips(240, 1560, 4575, 1215));
    Label2 = usage(Frame3, "Usage: Ready for viewing images ");
    Command2
        = dialog::pictureButton(Frame3, artwork::trayButton(), dialog::twips(3480, 240, 855, 855));

    // Starts below the first frame, which ends at 120 + 2895 = 3015, and reaches 3120 + 2775 =
    // 5895, the height given to the dialog.
    Frame4 = dialog::frame(this, "SlideShow", dialog::twips(0, 3120, 5055, 2775));
    Frame5
        = dialog::frame(Frame4, "Adjust Speed of SlideShow", dialog::twips(240, 240, 4575, 1215));
    Label3 = usage(Frame5, "Usage: Increase the efficiency of Work");
    Command3
        = dialog::pictureButton(Frame5, artwork::speedButton(), dialog::twips(3480, 240, 855, 855));
    Frame6 = dialog::frame(
        Frame4, "Show Information for Full Screen SlideShow", dialog::twips(240, 1560, 4575, 1095));
    Label4 = dialog::label(Frame6, "File Location", dialog::twipsPoint(120, 480));
    Check1 = informationBox(Frame6, 1200);
    Label5 = dialog::label(Frame6, "File Size", dialog::twipsPoint(1560, 480));
    Check2 = informationBox(Frame6, 2280);
    Label6 = dialog::label(Frame6, "Image Size (In Pixel)", dialog::twipsPoint(2640, 480));
    Check3 = informationBox(Frame6, 4200);

    // The control and signal types are left open so that one helper serves both the check boxes
    // and the push buttons.
    const auto on = [this](auto* control, auto signal, void (Form11::*handler)()) {
        dialog::onEvent(control, signal, this, handler);
    };
    // The signal has to be clicked, not toggled: setChecked does not emit clicked, so filling the
    // boxes in Form_Load cannot write the settings back.
    on(Check1, &QCheckBox::clicked, &Form11::Check1_Click);
    on(Check2, &QCheckBox::clicked, &Form11::Check2_Click);
    on(Check3, &QCheckBox::clicked, &Form11::Check3_Click);
    on(Command1, &QPushButton::clicked, &Form11::Command1_Click);
    on(Command2, &QPushButton::clicked, &Form11::Command2_Click);
    on(Command3, &QPushButton::clicked, &Form11::Command3_Click);
}

void Form11::Form_Load()
{
    // Filling the boxes stores nothing: only a click on a box does.
    const auto isOn = [](const char* name) {
        // Only the exact text "1" ticks a box; an empty or different value leaves it clear.
        return Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, name)
            == QLatin1StringView("1");
    };
    Check1->setChecked(isOn("Locate"));
    Check2->setChecked(isOn("FileSize"));
    Check3->setChecked(isOn("ImageSize"));
}

// Runs after the click has already changed the box, so isChecked is the new state and the value to
// store. When storing fails, inverting it brings back the state before the click, and the box
// keeps matching the setting.
void Form11::storeBox(QCheckBox* box, const char* name)
{
    if (dialog::storeSetting(name, box->isChecked() ? "1" : "0"))
        return;
    // setChecked would emit toggled for a change that was never stored; the blocker keeps that
    // quiet until the function returns.
    const QSignalBlocker block(box);
    box->setChecked(!box->isChecked());
}

void Form11::Check1_Click()
{
    storeBox(Check1, "Locate");
}

void Form11::Check2_Click()
{
    storeBox(Check2, "FileSize");
}

void Form11::Check3_Click()
{
    storeBox(Check3, "ImageSize");
}

// The main window opens the dialog, so this class needs no pointer to it; the two handlers below
// work the same way.
void Form11::Command1_Click()
{
    main_.showForm2();
}

void Form11::Command2_Click()
{
    main_.showForm5();
}

void Form11::Command3_Click()
{
    main_.showForm3();
}
