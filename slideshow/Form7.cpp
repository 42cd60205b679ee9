// SPDX-License-Identifier: GPL-2.0-or-later
#include "slideshow/Form7.h"

#include "app/Form1.h"
#include "app/dialog_parts.h"
#include "app/forms/dir_list.h"
#include "app/forms/error.h"
#include "app/forms/event_guard.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/program.h"
#include "app/forms/services.h"
#include "app/forms/timer.h"
#include "app/info_text.h"
#include "app/pic_category.h"
#include "app/platform/OnTop.h"
#include "slideshow/Form6.h"
#include "slideshow/speed.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>

using dialog::pixels;

// Builds the option window of the paused full-screen show and carries out its commands. Form6
// stops Timer2 before it opens this window, so the show stands still while it is up. Continue
// starts the timer again, Cancel ends the show and resets the main window, Exit ends the program,
// and the close box leaves the show paused. The state lives in the owner: copies take the slide
// from Form6's labels, and speed choices go to Label11 and Timer2.
Form7::Form7(Form1& owner)
    : QMainWindow(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , owner_(owner)
{
    // Keeps Qt from counting this window when it decides whether closing the last window should
    // end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle("Lumora Viewer - Option");
    // The layout's measures are those of a narrow 8-point font at 96 dots per inch.
    dialog::useDialogFont(this);

    auto* client = new QWidget(this);
    setCentralWidget(client);
    Frame1 = new QFrame(client);
    Frame1->setGeometry(0, 0, pixels(3135), pixels(735));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);
    const auto button = [this](const QString& caption, int left, int width) {
        auto* b = new QPushButton(caption, Frame1);
        b->setGeometry(pixels(left), pixels(240), pixels(width), pixels(375));
        return b;
    };
    // Positions are in twips: Cancel spans 120 to 975, Continue 1080 to 2055 and Exit 2160 to
    // 3015, inside the frame's 3135.
    Command1 = button("&Cancel", 120, 855);
    Command2 = button("C&ontinue", 1080, 975);
    Command3 = button("&Exit", 2160, 855);
    const auto connectButton = [this](QPushButton* b, void (Form7::*handler)()) {
        dialog::onEvent(b, &QPushButton::clicked, this, handler);
    };
    connectButton(Command1, &Form7::Command1_Click);
    connectButton(Command2, &Form7::Command2_Click);
    connectButton(Command3, &Form7::Command3_Click);

    const auto item = [this](QMenu* menu, const QString& caption, void (Form7::*handler)()) {
        QAction* action = menu->addAction(caption);
        dialog::onEvent(action, &QAction::triggered, this, handler);
        return action;
    };
    copy1 = menuBar()->addMenu("Cop&y -> PicFolder");
    temp1 = item(copy1, "Temp", &Form7::temp1_Click);
    h1 = item(copy1, "HomePage", &Form7::h1_Click);
    f1 = item(copy1, "For Work", &Form7::f1_Click);
    pp1 = item(copy1, "Personal", &Form7::pp1_Click);
    fu1 = item(copy1, "Future Use", &Form7::fu1_Click);
    speed1 = menuBar()->addMenu("&Speed...");
    fastest1 = item(speed1, "Fastest", &Form7::fastest1_Click);
    fast1 = item(speed1, "Fast", &Form7::fast1_Click);
    medium1 = item(speed1, "Medium", &Form7::medium1_Click);
    slow1 = item(speed1, "Slow", &Form7::slow1_Click);
    slowest1 = item(speed1, "Slowest", &Form7::slowest1_Click);

    // 3225 x 795 twips below the menu bar, fixed; wider when the caption needs it, so that the
    // window manager's title bar shows it whole in its bold font beside the window's icon and
    // buttons (the frame then stays in the middle). Centred on the window it belongs to.
    QFont title = QApplication::font();
    title.setBold(true);
    const int titleBarButtons = 6 * 24;
    // At 15 twips to the pixel the layout is 215 pixels wide. A 200-pixel caption needs 200 + 144
    // = 344, so the window takes 344 and the frame moves right by 64.
    const int width = std::max(
        pixels(3225), QFontMetrics(title).horizontalAdvance(windowTitle()) + titleBarButtons);
    Frame1->move((width - pixels(3225)) / 2, 0);
    // The menus have to be filled before this, since the menu bar's size hint depends on its
    // entries.
    setFixedSize(width, pixels(795) + menuBar()->sizeHint().height());
    const QWidget* over = owner_.form6();
    const QRect area = over ? over->geometry() : owner_.geometry();
    // Needs the final size, so it follows setFixedSize.
    move(area.center() - rect().center());
}

void Form7::closeEvent(QCloseEvent* event)
{
    // Closed with its close box: the show stays paused.
    QMainWindow::closeEvent(event);
    // Only a window the owner still holds asks to be unloaded; a close that arrives after the
    // owner has let go does not ask again.
    if (owner_.form7() == this)
        owner_.unloadForm7();
}

void Form7::Command2_Click()
{
    // This window gives up its topmost place before the show takes it, so that it does not stay
    // above the slides.
    OnTop::SetWindowPos(this, OnTop::HWND_NOTOPMOST);
    OnTop::SetWindowPos(owner_.form6(), OnTop::HWND_TOPMOST);
    owner_.Timer2->setEnabled(true);
    // Comes last, because this window goes with it and owner_ may not be used afterwards.
    owner_.unloadForm7();
}

// Ends the show and returns the main window to plain browsing: title from the current folder,
// information labels emptied, lists read again, and the Picture3 banner in the pane.
void Form7::Command1_Click()
{
    OnTop::SetWindowPos(owner_.form6(), OnTop::HWND_NOTOPMOST);
    owner_.setWindowTitle(titlePrefix + owner_.Dir1->path());
    // Empty labels mean that nothing is selected. Form1's clipboard and delete commands test
    // Label7, and its temp2 group of copy commands takes the file name from Label13, so each
    // reports a missing selection instead of acting on the last slide.
    for (QLabel* label : { owner_.Label7, owner_.Label8, owner_.Label9, owner_.Label13 })
        label->setText("");
    try {
        owner_.Dir1->refresh();
    } catch (const forms::Error&) {
        // A folder that can no longer be listed: the show ends all the same.
    }
    // Runs even when the folder could not be refreshed, so the lists do not keep their old entries
    // unread.
    for (forms::FileListBox* list : { owner_.File1, owner_.File2, owner_.File3 })
        list->refresh();
    {
        // The finished banner is what is drawn, never the last slide at its natural size.
        const forms::ImageControl::Hold once(*owner_.Image1);
        if (owner_.auto1->isChecked())
            owner_.Image1->setStretch(false);
        if (owner_.Act1->isChecked())
            owner_.Image1->setStretch(false);
        // Set after the stretch is turned off and while the hold lasts; the hold ends with this
        // block, before any window is unloaded.
        owner_.Image1->setPicture(owner_.Picture3());
    }
    Form1& owner = owner_; // this window goes with the next step
    owner.unloadForm7();
    owner.unloadForm6();
    owner.Timer2->setEnabled(false);
    // Continue restarts the timer at its present interval, whereas Cancel discards the interval as
    // well.
    owner.Timer2->setInterval(0);
}

void Form7::Command3_Click()
{
    forms::services().program().end();
}

void Form7::temp1_Click()
{
    copyShownSlide(PicCategory::Temp);
}

void Form7::h1_Click()
{
    copyShownSlide(PicCategory::HomePage);
}

void Form7::f1_Click()
{
    copyShownSlide(PicCategory::ForWork);
}

void Form7::pp1_Click()
{
    copyShownSlide(PicCategory::Personal);
}

void Form7::fu1_Click()
{
    copyShownSlide(PicCategory::FutureUse);
}

// Path and name both come from the show window, and the stopped timer keeps them on the same
// slide. Without a show, or before its first picture, the name is empty: copyToCategory still
// prepares the category folder, then reports that no file is selected.
void Form7::copyShownSlide(PicCategory category)
{
    const Form6* show = owner_.form6();
    owner_.copyToCategory(
        category, show ? show->Label1->text() : QString(), show ? show->Label4->text() : QString());
}

void Form7::chooseSpeed(Speed speed)
{
    // Shares Label11 with Form3 but passes Timer2, the full-screen show's timer, where Form3 sets
    // Timer1.
    pickSpeed(speedLevel(speed), *owner_.Label11, *owner_.Timer2);
}

void Form7::fastest1_Click()
{
    chooseSpeed(Speed::Fastest);
}

void Form7::fast1_Click()
{
    chooseSpeed(Speed::Fast);
}

void Form7::medium1_Click()
{
    chooseSpeed(Speed::Medium);
}

void Form7::slow1_Click()
{
    chooseSpeed(Speed::Slow);
}

void Form7::slowest1_Click()
{
    chooseSpeed(Speed::Slowest);
}
