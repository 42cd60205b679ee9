// SPDX-License-Identifier: GPL-2.0-or-later
// The three view modes, the banner click that cycles them, picture clicks and scrolling.
#include "app/Form1.h"

#include "app/fit.h"
#include "app/forms/image_control.h"
#include "app/forms/picture_box.h"
#include "browse/pane_scrolling.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>

namespace {

void checkOnly(QAction* chosen, std::initializer_list<QAction*> others)
{
    chosen->setChecked(true);
    for (QAction* other : others)
        other->setChecked(false);
}

} // namespace

void Form1::wireViewModes()
{
    wire(St1, &Form1::St1_Click);
    wire(auto1, &Form1::auto1_Click);
    wire(Act1, &Form1::Act1_Click);
    Image4->onClick = [this] { Image4_Click(); };
    Image1->onClick = [this] { Image1_Click(); };
    Picture5->onClick = [this] { Picture5_Click(); };
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    Image1->onDrag = [this](QPoint moved) { movePicture(moved); };
    auto* wheel
        = new WheelWatch(this, [this](QObject* over, QPoint turn) { paneWheel(over, turn); });
    // The picture too: a wheel event the program sends it goes no further.
    for (QObject* over : std::initializer_list<QObject*> { Image1, Picture5, HScroll1, VScroll1 })
        wheel->watch(over);
}

void Form1::movePicture(QPointF by)
{
    // Each bar's value change moves the picture, by the one rule of the scroll bars.
    if (HScroll1->isVisible())
        HScroll1->setValue(
            scrolledValue(HScroll1->value(), by.x(), ScrollStepX, HScroll1->maximum()));
    if (VScroll1->isVisible())
        VScroll1->setValue(
            scrolledValue(VScroll1->value(), by.y(), ScrollStepY, VScroll1->maximum()));
}

void Form1::paneWheel(QObject* over, QPoint turn)
{
    // About three lines of text a notch (120 eighths of a degree), as elsewhere on the desktop.
    const double perNotch
        = QApplication::wheelScrollLines() * Picture5->fontMetrics().lineSpacing() / 120.0;
    const QPointF by = QPointF(turn) * perNotch;
    // Over a bar, the wheel moves along it; over the pane, as it turns, and sideways when
    // only the horizontal bar is there.
    const bool overPane = over != HScroll1 && over != VScroll1;
    if (over == HScroll1 || (overPane && VScroll1->isHidden() && turn.x() == 0))
        movePicture({ by.x() + by.y(), 0 });
    else if (over == VScroll1)
        movePicture({ 0, by.x() + by.y() });
    else
        movePicture(by);
}

void Form1::St1_Click()
{
    checkOnly(St1, { Act1, auto1 });
    Label10->show();
    Label9->hide();
    Image1->setWidth(fitBoxWidth);
    Image1->setHeight(fitBoxHeight);
    Form_Resize();
    Image1->setStretch(true);
}

void Form1::auto1_Click()
{
    checkOnly(auto1, { St1, Act1 });
    Label9->show();
    Label10->hide();
    File1_Click();
    Image1->show();
    Form_Resize();
}

void Form1::Act1_Click()
{
    checkOnly(Act1, { St1, auto1 });
    Label9->show();
    Label10->hide();
    // The pane is drawn once, as this ends: never the old picture at its natural size.
    const forms::ImageControl::Hold once(*Image1);
    Image1->setStretch(false);
    File1_Click();
}

void Form1::Image4_Click()
{
    if (auto1->isChecked())
        St1_Click();
    else if (St1->isChecked())
        Act1_Click();
    else if (Act1->isChecked())
        auto1_Click();
}

void Form1::Image1_Click()
{
    if (auto1->isChecked())
        File1_DblClick();
}

void Form1::Picture5_Click()
{
    if (auto1->isChecked())
        File1_DblClick();
}

void Form1::HScroll1_Change()
{
    Image1->setLeft(-(ScrollStepX * static_cast<float>(HScroll1->value())));
}

void Form1::VScroll1_Change()
{
    Image1->setTop(-(ScrollStepY * static_cast<float>(VScroll1->value())));
}
