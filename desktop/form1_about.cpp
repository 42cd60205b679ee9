// SPDX-License-Identifier: GPL-2.0-or-later
// "About..." and "LMR On the Web...": both show the one About box.
#include "app/Form1.h"

#include "app/dialog_parts.h"
#include "desktop/Form4.h"

#include <QAction>

void Form1::wireAbout()
{
    wire(About1, &Form1::About1_Click);
    wire(ontheweb, &Form1::ontheweb_Click);
}

void Form1::About1_Click()
{
    showForm4();
}

void Form1::ontheweb_Click()
{
    // The home page opens from the box's button, never from the menu.
    showForm4();
}

void Form1::showForm4()
{
    if (!form4_) {
        form4_ = new Form4(this);
        dialog::centreOn(form4_, this);
    }
    dialog::bringForward(form4_);
}

Form4* Form1::form4() const
{
    return form4_;
}
