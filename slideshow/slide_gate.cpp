// SPDX-License-Identifier: GPL-2.0-or-later
#include "slideshow/slide_gate.h"

#include "app/forms/event_guard.h"
#include "app/picture/picture_preparer.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

SlideGate::SlideGate(forms::PicturePreparer& preparer, QObject* parent)
    : QObject(parent)
    , preparer_(preparer)
{ }

void SlideGate::pass(const QString& path, QSize bound, const std::function<void()>& tick)
{
    if (waiting_ || undrawn())
        return;
    const int generation = generation_;
    waiting_
        = !path.isEmpty() && preparer_.whenPrepared(path, bound, this, [this, generation, tick] {
              if (generation != generation_)
                  return;
              waiting_ = false;
              forms::runEvent(tick);
          });
    if (!waiting_)
        tick();
}

void SlideGate::awaitDrawing(QWidget* image)
{
    if (undrawn_)
        undrawn_->removeEventFilter(this);
    undrawn_ = image;
    image->installEventFilter(this);
}

bool SlideGate::undrawn() const
{
    // A slide with nothing to draw (hidden, less than a pixel high or wide, or wholly outside
    // its window) and a window that is not on the screen (minimised, on another desktop) get
    // no paint: they count as drawn.
    if (!undrawn_ || !undrawn_->isVisible() || undrawn_->visibleRegion().isEmpty())
        return false;
    const QWindow* window = undrawn_->window()->windowHandle();
    return window && window->isExposed();
}

bool SlideGate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == undrawn_ && event->type() == QEvent::Paint) {
        undrawn_->removeEventFilter(this);
        undrawn_ = nullptr;
    }
    return false;
}

void SlideGate::drop()
{
    ++generation_;
    waiting_ = false;
    if (undrawn_)
        undrawn_->removeEventFilter(this);
    undrawn_ = nullptr;
}
