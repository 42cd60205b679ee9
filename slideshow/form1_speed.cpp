// SPDX-License-Identifier: GPL-2.0-or-later
// The speed menu of a paused window-mode show, and the way to the speed dialog.
#include "app/Form1.h"

#include "app/forms/timer.h"
#include "slideshow/Form3.h"
#include "slideshow/speed.h"

#include <QLabel>

void Form1::Fastest1_Click()
{
    pickSpeed(speedLevel(Speed::Fastest), *Label11, *Timer1);
}

void Form1::Fast1_Click()
{
    pickSpeed(speedLevel(Speed::Fast), *Label11, *Timer1);
}

void Form1::Medium1_Click()
{
    pickSpeed(speedLevel(Speed::Medium), *Label11, *Timer1);
}

void Form1::Slow1_Click()
{
    pickSpeed(speedLevel(Speed::Slow), *Label11, *Timer1);
}

void Form1::Slowest1_Click()
{
    pickSpeed(speedLevel(Speed::Slowest), *Label11, *Timer1);
}

Form3& Form1::showForm3()
{
    if (!form3_)
        form3_ = new Form3(*this); // deletes itself when closed
    form3_->show();
    form3_->raise();
    form3_->activateWindow();
    return *form3_;
}

Form3* Form1::form3() const
{
    return form3_;
}
