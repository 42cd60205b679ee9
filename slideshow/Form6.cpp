// SPDX-License-Identifier: GPL-2.0-or-later
#include "slideshow/Form6.h"

#include "app/Form1.h"
#include "app/forms/event_guard.h"
#include "app/forms/full_screen.h"
#include "app/forms/image_control.h"
#include "app/forms/picture_box.h"
#include "app/forms/plain_text.h"
#include "app/forms/timer.h"
#include "app/platform/OnTop.h"
#include "slideshow/Form7.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

namespace {

// Pure green Arial 8.25 pt bold (11 pixels at 96 dots per inch), on a transparent
// background; a click on it is its own, not the window's.
QLabel* informationLabel(QWidget* parent, QRect where)
{
    auto* label = forms::plainLabel(new QLabel(parent));
    label->setGeometry(where);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setBold(true);
    label->setFont(font);
    QPalette green = label->palette();
    green.setColor(QPalette::WindowText, QColor(0, 255, 0));
    label->setPalette(green);
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_NoMousePropagation);
    return label;
}

} // namespace

Form6::Form6(Form1& owner)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , owner_(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Kept out of the task bar and the window switcher, but an open window all the same.
    forms::keepOutOfTaskList(*this);
    setWindowTitle("Form6");
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    Picture1 = new forms::PictureBox(this);
    Picture1->setFrameStyle(QFrame::NoFrame);
    Picture1->setPalette(black);
    Picture1->setAutoFillBackground(true);
    Image1 = new forms::ImageControl(Picture1->inner());
    Image1->hide(); // nothing is drawn before the first tick
    // Drawn above a picture that reaches the top edge.
    Label1 = informationLabel(Picture1->inner(), QRect(0, 0, 377, 17));
    Label2 = informationLabel(Picture1->inner(), QRect(384, 0, 89, 17));
    Label3 = informationLabel(Picture1->inner(), QRect(480, 0, 81, 17));
    Label4 = forms::plainLabel(new QLabel(this));
    Label4->hide();

    Image1->onClick = [this] { Image1_Click(); };
    Picture1->onClick = [this] { Picture1_Click(); };
}

void Form6::Image1_Click()
{
    OnTop::SetWindowPos(this, OnTop::HWND_NOTOPMOST);
    owner_.Timer2->setEnabled(false);
    Form7& option = owner_.loadForm7();
    option.show();
    option.raise();
    option.activateWindow();
    OnTop::SetWindowPos(&option, OnTop::HWND_TOPMOST);
}

void Form6::Picture1_Click()
{
    Image1_Click();
}

void Form6::closeEvent(QCloseEvent* event)
{
    // A close request of the window manager (Alt+F4) does what a click does.
    if (event->spontaneous()) {
        event->ignore();
        forms::runEvent([this] { Picture1_Click(); });
        return;
    }
    QWidget::closeEvent(event);
    if (onClosedFromOutside)
        onClosedFromOutside();
}

void Form6::keyPressEvent(QKeyEvent* event)
{
    // Esc and the platform's close keys do what a click does; other keys do nothing here,
    // and go nowhere else either.
    event->accept();
    if (forms::isCloseKey(*event))
        forms::runEvent([this] { Picture1_Click(); });
}
