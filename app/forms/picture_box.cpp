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
    inner_->setGeometry(contentsRect());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        runEvent(onClick);
}

} // namespace forms
