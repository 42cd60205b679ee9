#include "app/forms/image_control.h"

#include "app/forms/event_guard.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace forms {

ImageControl::ImageControl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ImageControl::setPicture(const Picture& picture)
{
    picture_ = picture;
    if (!stretch_) {
        const QSize natural = picture_.isNull() ? QSize(0, 0) : picture_.size();
        place(
            left_, top_, static_cast<float>(natural.width()), static_cast<float>(natural.height()));
    }
    update();
}

void ImageControl::setStretch(bool on)
{
    if (on == stretch_)
        return;
    stretch_ = on;
    if (!stretch_)
        setPicture(picture_);
    update();
}

void ImageControl::place(float left, float top, float width, float height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    const QRect area(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
        static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    setGeometry(area);
}

void ImageControl::setBorder(bool on)
{
    border_ = on;
    update();
}

void ImageControl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect inside = border_ ? rect().adjusted(1, 1, -1, -1) : rect();
    if (!picture_.isNull() && !inside.isEmpty()) {
        // Stretched: scaled to the control. Otherwise at its natural size, cut off by the
        // control. The picture keeps what it drew last, so repaints cost nothing.
        const QSize target = stretch_ ? inside.size() : picture_.size();
        const QImage pixels = picture_.pixelsFor(target);
        painter.setClipRect(inside);
        const QRect dirty = event->rect().intersected(inside);
        painter.drawImage(dirty, pixels, dirty.translated(-inside.topLeft()));
        painter.setClipping(false);
    }
    if (border_) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// The mouse events on the picture are its own: the pane beneath it gets none of them, so one
// click runs one handler.
void ImageControl::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    clicks_.doubleClicked();
    event->accept();
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (clicks_.isClick(*event, rect().contains(event->position().toPoint())))
        runEvent(onClick);
}

} // namespace forms
