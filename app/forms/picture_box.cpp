// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/picture_box.h"

#include "app/forms/event_guard.h"

#include <QMouseEvent>

namespace forms {

PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent)
    , inner_(new QWidget(this))
{
    inner_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // No layout manages inner_, so it is fitted inside the border here at each resize.
    inner_->setGeometry(contentsRect());
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // An accepted press is not passed on to the parent widget.
    event->accept();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Noted before the release that follows, which asks isClick().
    clicks_.doubleClicked();
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The release point is tested against the whole box, border included.
    if (clicks_.isClick(*event, rect().contains(event->position().toPoint())))
        runEvent(onClick);
}

} // namespace forms
