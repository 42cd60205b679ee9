// SPDX-License-Identifier: GPL-2.0-or-later
#include "slideshow/Form3.h"

#include "app/Form1.h"
#include "app/dialog_parts.h"
#include "app/forms/event_guard.h"
#include "app/forms/messages.h"
#include "app/forms/timer.h"
#include "app/settings/Registry.h"
#include "slideshow/artwork.h"
#include "slideshow/speed.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// Builds the speed dialog in code and applies the level the user picks. The constructor lays out
// the widgets and ends with Form_Load, which judges the current level from the owner's Label11.
// Each button's handler hands a level to apply, which updates the owner's Timer1 and Label11,
// saves the setting, reports it and closes the dialog. Label11 is thus the link between one
// opening of the dialog and the next.
QLabel* label(QWidget* parent, const QString& text, QPoint twipsAt, QColor colour = {})
{
    auto* l = new QLabel(text, parent);
    l->move(dialog::twipsPoint(twipsAt.x(), twipsAt.y()));
    // The default QColor is invalid, which leaves the label in its inherited text colour.
    if (colour.isValid())
        dialog::setTextColour(l, colour);
    l->adjustSize();
    return l;
}

} // namespace

using dialog::blue;
using dialog::darkGrey;
using dialog::twips;

Form3::Form3(Form1& owner)
    : QDialog(&owner,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , owner_(owner)
{
    // Closing also destroys the dialog, so each opening needs a new object and runs Form_Load
    // afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle("Adjust the Speed of Slide Show");
    // The layout's measures are those of a narrow 8-point font at 96 dots per inch.
    dialog::useDialogFont(this);
    setFixedSize(twips(0, 0, 5295, 4575).size());

    Frame1 = new QFrame(this);
    Frame1->setGeometry(twips(0, 0, 5295, 1215));
    Frame1->setFrameShape(QFrame::Box);
    Frame2 = new QFrame(Frame1);
    Frame2->setGeometry(twips(0, 0, 855, 1215));
    Frame2->setFrameShape(QFrame::Box);
    label(Frame2, "Speed:", { 120, 360 });
    label(Frame2, "Current :", { 120, 840 });

    const auto connectButton = [this](QPushButton* b, void (Form3::*handler)()) {
        dialog::onEvent(b, &QPushButton::clicked, this, handler);
    };
    const QImage hand = pointingHand();
    // Makes one button and its hidden marker. The button is returned and the marker goes out
    // through the reference, so one call fills two members.
    const auto level = [&](const QString& caption, int left, int markerLeft,
                           void (Form3::*handler)(), QLabel*& marker) {
        auto* b = new QPushButton(caption, Frame1);
        b->setGeometry(twips(left, 240, 735, 375));
        connectButton(b, handler);
        marker = new QLabel(Frame1);
        marker->setGeometry(twips(markerLeft, 720, 360, 360));
        marker->setPixmap(QPixmap::fromImage(hand));
        marker->setScaledContents(true);
        marker->setToolTip("Now is");
        marker->hide();
        return b;
    };
    // From left to right the levels run from fastest to slowest, and Image1 to Image5 follow that
    // order, though the Command numbers do not. Form_Load indexes the markers by it.
    Command6 = level("Fastest", 960, 1080, &Form3::Command6_Click, Image1);
    Command1 = level("Fast", 1800, 2040, &Form3::Command1_Click, Image2);
    Command2 = level("Medium", 2640, 2880, &Form3::Command2_Click, Image3);
    Command3 = level("Slow", 3480, 3720, &Form3::Command3_Click, Image4);
    Command5 = level("Slowest", 4320, 4440, &Form3::Command5_Click, Image5);

    Frame3 = new QGroupBox("Optimization For SlideShow (Lightning speed)", this);
    Frame3->setGeometry(twips(0, 1320, 5295, 3255));
    dialog::setTextColour(Frame3, blue);
    label(Frame3, "Click the button beside to apply this setting", { 120, 360 });
    Command4 = new QPushButton(Frame3);
    Command4->setGeometry(twips(4200, 240, 855, 855));
    Command4->setIcon(QPixmap::fromImage(magicWand()));
    Command4->setIconSize(QSize(48, 48));
    connectButton(Command4, &Form3::Command4_Click);
    Frame4 = new QFrame(Frame3);
    Frame4->setGeometry(twips(2880, 600, 1095, 615));
    Frame4->setFrameShape(QFrame::Box);
    // This text only holds the place: Form_Load replaces it before the constructor returns.
    Label5 = label(Frame4, "Applied", { 120, 180 }, blue);
    label(Frame3, "Please Read the following situation:", { 120, 1080 }, blue);
    auto* box = new QFrame(Frame3);
    box->setGeometry(twips(120, 1320, 5055, 1815));
    box->setFrameShape(QFrame::Box);
    const char* situations[] = {
        "Situation For Applying:",
        "1) You found it took much time to load the images in CD, Floppy, ZIP etc ",
        "2) Viewing compressed format images such as JPG",
        "3) You found viewing some images is quite slow whether you set the speed to the top.",
    };
    int top = 90;
    for (const char* text : situations) {
        QLabel* line = label(box, text, { 120, top }, darkGrey);
        line->setWordWrap(true);
        // A twip is 1/1440 inch, so 15 make a pixel at 96 dots per inch: 4815 / 15 = 321 pixels.
        // The width is fixed before adjustSize because the wrapped height depends on it.
        line->setFixedWidth(4815 / 15);
        line->adjustSize();
        top += line->height() * 15 + 60;
    }

    // Has to stay last, as it uses the markers and Label5 created above.
    Form_Load();
}

// Shows a marker but hides none, so it relies on the constructor having just hidden them all.
void Form3::Form_Load()
{
    const int level = markedLevel(heldInterval(owner_.Label11->text()));
    QLabel* markers[] = { Image1, Image2, Image3, Image4, Image5 };
    // A negative level leaves every marker hidden. Otherwise 0 stands for Fastest, so level 2
    // shows Image3, under Medium.
    if (level >= 0)
        markers[level]->show();
    // No separate flag is kept for the optimised setting: it counts as enabled when the held
    // interval equals its interval.
    const bool optimised = heldInterval(owner_.Label11->text()) == optimisedSpeed.interval;
    Label5->setText(optimised ? "Enabled" : "Disabled");
    Label5->adjustSize();
}

// Timer1, Label11 and the saved value are set together so that they agree; the next Form_Load
// looks at Label11 alone.
void Form3::apply(const SpeedLevel& level)
{
    owner_.Timer1->setInterval(level.interval);
    owner_.Label11->setText(QString::number(level.interval));
    Registry::WriteRegString(
        Registry::HKEY_CURRENT_USER, Registry::settingsKey, "Speed", owner_.Label11->text());
    forms::MsgBox(level.message, forms::MsgIcon::None, forms::viewerCaption);
    // Stays the last step, because closing schedules the deletion of this dialog.
    close();
}

void Form3::Command6_Click()
{
    apply(speedLevel(Speed::Fastest));
}

void Form3::Command1_Click()
{
    apply(speedLevel(Speed::Fast));
}

void Form3::Command2_Click()
{
    apply(speedLevel(Speed::Medium));
}

void Form3::Command3_Click()
{
    apply(speedLevel(Speed::Slow));
}

void Form3::Command5_Click()
{
    apply(speedLevel(Speed::Slowest));
}

void Form3::Command4_Click()
{
    // The optimised level is an object of its own, not one of those speedLevel looks up.
    apply(optimisedSpeed);
}
