// SPDX-License-Identifier: GPL-2.0-or-later
#include "browse/pane_scrolling.h"

#include "app/forms/event_guard.h"

#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// Turns picture movement into scroll bar values and hands wheel turns over watched widgets to one
// callback. Wheel events stop at the filter, so a watched bar does not also scroll by itself.
int scrolledValue(int value, double pixels, float step, int maximum)
{
    if (step == 0)
        return value;
    // Moving right lowers the value: 10, moved 30 pixels at step 15, becomes 8.
    const double moved = std::clamp(value - pixels / step, 0.0, static_cast<double>(maximum));
    return static_cast<int>(std::lround(moved));
}

WheelWatch::WheelWatch(QObject* parent, std::function<void(QObject* over, QPoint turn)> onWheel)
    : QObject(parent)
    , onWheel_(std::move(onWheel))
{ }

void WheelWatch::watch(QObject* widget)
{
    widget->installEventFilter(this);
}

bool WheelWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    const QPoint turn = static_cast<QWheelEvent*>(event)->angleDelta();
    forms::runEvent([this, watched, turn] { onWheel_(watched, turn); });
    return true;
}
