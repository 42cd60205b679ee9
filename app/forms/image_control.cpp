// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/image_control.h"

#include "app/forms/event_guard.h"
#include "app/forms/pixel_lines.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>
#include <cmath>
#include <utility>

namespace forms {

namespace {

// The size of the control placed at `width` x `height`.
QSize placedSize(float width, float height)
{
    return { static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)) };
}

// The pixels drawing at `size` takes on a screen of `ratio`.
QSize devicePixels(QSize size, qreal ratio)
{
    return { qCeil(size.width() * ratio - 1e-6), qCeil(size.height() * ratio - 1e-6) };
}

} // namespace

ImageControl::ImageControl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ImageControl::setPicture(const Picture& picture)
{
    if (!picture.sameAs(picture_)) {
        picture_ = picture;
        // The old picture's pixels go at once, even while nothing is prepared anew.
        prepared_ = QImage();
        preparedSize_.reset();
    }
    if (!stretch_) {
        const QSize natural = picture_.isNull() ? QSize(0, 0) : picture_.size();
        place(
            left_, top_, static_cast<float>(natural.width()), static_cast<float>(natural.height()));
    }
    prepare();
    update();
}

void ImageControl::setStretch(bool on)
{
    if (on == stretch_)
        return;
    stretch_ = on;
    if (!stretch_)
        setPicture(picture_);
    prepare();
    update();
}

void ImageControl::place(float left, float top, float width, float height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    setGeometry(
        QRect(QPoint(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))),
            placedSize(width, height)));
    prepare();
}

void ImageControl::setBorder(bool on)
{
    border_ = on;
    prepare();
    update();
}

void ImageControl::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (visible)
        prepare();
}

QRect ImageControl::inside() const
{
    return border_ ? rect().adjusted(1, 1, -1, -1) : rect();
}

QSize ImageControl::drawnSize() const
{
    if (picture_.isNull())
        return {};
    return stretch_ ? inside().size() : picture_.size();
}

void ImageControl::prepare()
{
    // A control hidden on purpose draws nothing until it is shown, which prepares it; one that
    // is merely not on screen yet is prepared now.
    if (holds_ > 0 || (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)))
        return;
    const QSize size = drawnSize();
    const qreal ratio = stretch_ ? devicePixelRatioF() : 1.0;
    if (preparedSize_ == size && preparedRatio_ == ratio)
        return;
    prepared_ = picture_.render(devicePixels(size, ratio));
    prepared_.setDevicePixelRatio(ratio);
    preparedSize_ = size;
    preparedRatio_ = ratio;
}

QSize ImageControl::stretchedPixels(float width, float height, qreal ratio)
{
    return devicePixels(placedSize(width, height), ratio);
}

ImageControl::Hold::Hold(ImageControl& control)
    : control_(control)
{
    ++control_.holds_;
}

ImageControl::Hold::~Hold()
{
    if (--control_.holds_ == 0)
        control_.prepare();
}

bool ImageControl::event(QEvent* event)
{
    // On a screen of another density the pixels are prepared anew, for that screen.
    if (event->type() == QEvent::ScreenChangeInternal) {
        prepare();
        update();
    }
    return QWidget::event(event);
}

void ImageControl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = inside();
    if (!prepared_.isNull() && !area.isEmpty()) {
        // Stretched: scaled to the control. Otherwise at its natural size, cut off by the
        // control.
        painter.setClipRect(area);
        const QRect dirty = event->rect().intersected(area);
        const qreal ratio = prepared_.devicePixelRatio();
        const QRectF part = dirty.translated(-area.topLeft());
        painter.drawImage(
            QRectF(dirty), prepared_, QRectF(part.topLeft() * ratio, part.size() * ratio));
        painter.setClipping(false);
    }
    if (border_) {
        const QColor colour = palette().color(QPalette::WindowText);
        if (colour.alpha() == 255 && drawsWholePixels(painter)) {
            fillRing(painter, rect(), colour);
        } else {
            painter.setPen(colour);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
}

void ImageControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    prepare();
}

// The mouse events on the picture are its own: the pane beneath it gets none of them, so one
// click runs one handler.
void ImageControl::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = draggedTo_ = event->globalPosition().toPoint();
        dragged_ = false;
    }
}

void ImageControl::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // On the screen: the control itself moves as it is dragged.
    const QPoint now = event->globalPosition().toPoint();
    if ((now - pressedAt_).manhattanLength() >= QApplication::startDragDistance())
        dragged_ = true;
    const QPoint moved = now - draggedTo_;
    draggedTo_ = now;
    if (onDrag && !moved.isNull())
        runEvent([this, moved] { onDrag(moved); });
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    clicks_.doubleClicked();
    event->accept();
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool dragged = std::exchange(dragged_, false);
    if (clicks_.isClick(*event, rect().contains(event->position().toPoint())) && !dragged)
        runEvent(onClick);
}

} // namespace forms
