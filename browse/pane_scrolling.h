// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

// Moving the picture in the pane with the mouse: the wheel and a drag of the picture move it
// by changing the scroll bars' values, so the picture's place follows from them alone.

// The scroll bar's value once the picture has moved `pixels` (towards the right or the bottom
// when positive) at `step` pixels a unit, within 0 and `maximum`; unchanged when the bar
// moves nothing (step 0).
int scrolledValue(int value, double pixels, float step, int maximum);

// Hands each turn of the wheel over the watched widgets (and what they hold) to `onWheel`,
// with the widget watched and the turn in eighths of a degree, and goes no further.
class WheelWatch : public QObject
{
public:
    WheelWatch(QObject* parent, std::function<void(QObject* over, QPoint turn)> onWheel);
    void watch(QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QObject*, QPoint)> onWheel_;
};
