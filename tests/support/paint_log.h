// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// An event filter that runs onPaint at every paint of the widgets it is installed on, as each
// is about to draw: which slide reached the screen, and in what order.
class PaintLog : public QObject
{
public:
    std::function<void()> onPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && onPaint)
            onPaint();
        return false;
    }
};
