// SPDX-License-Identifier: GPL-2.0-or-later
// The window-mode slideshow: the show in the main window's pane, its tick, and its Pause,
// Resume and Cancel on the menu bar.
#include "app/Form1.h"

#include "app/fit.h"
#include "app/forms/busy_wait.h"
#include "app/forms/conversions.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/drop_down.h"
#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/files.h"
#include "app/forms/image_control.h"
#include "app/forms/timer.h"
#include "app/info_text.h"
#include "app/paths.h"
#include "app/picture/picture_preparer.h"
#include "slideshow/playlist.h"
#include "slideshow/slide_gate.h"
#include "slideshow/speed.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

void Form1::viewmenu_Click()
{
    Dir1_Change();
    HScroll1->hide();
    VScroll1->hide();
    if (auto1->isChecked())
        Image1->setStretch(false);
    if (Act1->isChecked())
        Image1->setStretch(false);
    Image1->setPicture(Picture1());
    Timer1->setEnabled(true);
    stop1->setVisible(true);
    pause1->setVisible(true);
    help1->menuAction()->setEnabled(false);
    File1->setEnabled(false);
    File2->setEnabled(false);
    SlideCount = markAll(*File2);
    SlidePos = 1;
    Timer1->setInterval(heldInterval(Label11->text()));
    for (QWidget* control :
        std::initializer_list<QWidget*> { Combo1, Dir1, Image4, Drive1, File1, File2 })
        control->setEnabled(false);
    for (QMenu* menu : { filemenu, optionmenu, option2 })
        menu->menuAction()->setEnabled(false);
    Image1->setEnabled(true);
    // The first slides are decoded while the wait banner shows.
    windowGate_->drop();
    prepareSlides(paneDrawBound());
}

void Form1::Timer1_Timer()
{
    if (SlideCount == 0 || SlidePos > SlideCount) {
        endWindowShow(false);
        return;
    }
    const QStringList entry = markedEntries(*File2, SlidePos, 1);
    if (!entry.isEmpty()) {
        const QString& name = entry.front();
        const QString p = joinPath(File2->path(), name);
        // A slide not decoded ahead (at actual size) is decoded before the tick changes the
        // pane, which is drawn meanwhile.
        forms::waitBusy(preparer_->decoding(p, paneDrawBound()));
        const forms::ImageControl::Hold once(*Image1); // prepared once, where the fit ends
        // The tick's trap: a step that fails puts the error banner in the picture's place, and
        // the tick goes on with the next step.
        const auto trap = [this](const auto& step) {
            try {
                step();
            } catch (const forms::Error&) {
                Image1->setPicture(Picture4());
            }
        };
        if (auto1->isChecked())
            Image1->hide(); // never drawn before it is fitted
        if (Act1->isChecked())
            Image1->setStretch(false);
        if (auto1->isChecked())
            Image1->setStretch(false);
        trap([&] { Image1->setPicture(preparer_->load(p, paneDrawBound())); });
        Label9->setText(pixelSizeText(Image1->width(), Image1->height()));
        if (auto1->isChecked())
            Form_Resize2();
        else
            Form_Resize();
        QString size = QStringLiteral("0KB"); // when the file's length cannot be read
        trap([&] { size = sizeText(forms::fileLength(p)); });
        Label7->setText(size);
        trap([&] { Label8->setText(forms::dateToText(forms::fileDateTime(p))); });
        setWindowTitle(titlePrefix + p);
        Label12->setText(p);
        Label13->setText(name);
    }
    ++SlidePos;
}

void Form1::pause1_Click()
{
    Timer1->setEnabled(false);
    play1->setVisible(true);
    pause1->setVisible(false);
    copyf->menuAction()->setVisible(true);
    Tray1->setVisible(true);
    speed3->menuAction()->setVisible(true);
}

void Form1::play1_Click()
{
    Timer1->setEnabled(true);
    play1->setVisible(false);
    pause1->setVisible(true);
    copyf->menuAction()->setVisible(false);
    Tray1->setVisible(false);
    speed3->menuAction()->setVisible(false);
}

void Form1::stop1_Click()
{
    endWindowShow(true);
}

void Form1::endWindowShow(bool stopped)
{
    if (stopped) {
        Label3->setText("");
        Tray1->setVisible(false);
        speed3->menuAction()->setVisible(false);
    }
    Timer1->setEnabled(false);
    Timer1->setInterval(0);
    for (QWidget* control :
        std::initializer_list<QWidget*> { Combo1, Dir1, Image4, Drive1, File1, File2 })
        control->setEnabled(true);
    for (QMenu* menu : { help1, filemenu, optionmenu, option2 })
        menu->menuAction()->setEnabled(true);
    for (QAction* menu : { stop1, pause1, copyf->menuAction(), play1 })
        menu->setVisible(false);
    Dir1_Change();
    Image1->setPicture(Picture3());
}
