// SPDX-License-Identifier: GPL-2.0-or-later
// "Properties...": the properties dialog, and the dialogs it opens. Each is one window, brought
// forward when it is open already.
#include "app/Form1.h"

#include "app/dialog_parts.h"
#include "desktop/Form11.h"
#include "desktop/Form2.h"
#include "desktop/Form5.h"

#include <QAction>

void Form1::wirePreferences()
{
    wire(option, &Form1::option_Click);
}

void Form1::option_Click()
{
    if (!form11_) {
        form11_ = new Form11(*this);
        dialog::centreOn(form11_, nullptr);
        form11_->Form_Load();
    }
    dialog::bringForward(form11_);
}

void Form1::showForm2()
{
    if (!form2_) {
        form2_ = new Form2(*this);
        dialog::centreOn(form2_, form11_);
        form2_->Form_Load();
    }
    dialog::bringForward(form2_);
}

void Form1::showForm5()
{
    if (!form5_) {
        form5_ = new Form5(this);
        dialog::centreOn(form5_, form11_);
        form5_->Form_Load();
    }
    dialog::bringForward(form5_);
}

Form11* Form1::form11() const
{
    return form11_;
}

Form2* Form1::form2() const
{
    return form2_;
}

Form5* Form1::form5() const
{
    return form5_;
}
