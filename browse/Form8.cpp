// SPDX-License-Identifier: GPL-2.0-or-later
#include "browse/Form8.h"

#include "app/forms/event_guard.h"
#include "app/forms/full_screen.h"
#include "app/forms/image_control.h"
#include "app/forms/picture_box.h"

#include <QKeyEvent>

Form8::Form8()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Kept out of the task bar and the window switcher, but an open window all the same: the
    // program goes on while it is open, even when the main window has been closed.
    forms::keepOutOfTaskList(*this);
    setWindowTitle("Form8");
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    resize(9600 / 15, 6975 / 15);

    Picture1 = new forms::PictureBox(this);
    Picture1->setFrameStyle(QFrame::NoFrame);
    Picture1->setPalette(black);
    Picture1->setAutoFillBackground(true);
    Image1 = new forms::ImageControl(Picture1->inner());

    Image1->onClick = [this] { Image1_Click(); };
    Picture1->onClick = [this] { Picture1_Click(); };
}

void Form8::Image1_Click()
{
    close();
}

void Form8::Picture1_Click()
{
    close();
}

void Form8::keyPressEvent(QKeyEvent* event)
{
    // Esc and the platform's close keys close it, as a click does.
    if (forms::isCloseKey(*event)) {
        event->accept();
        forms::runEvent([this] { Picture1_Click(); });
        return;
    }
    QWidget::keyPressEvent(event);
}
