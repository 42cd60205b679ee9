// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/timer.h"

#include "app/forms/event_guard.h"

#include <algorithm>
#include <utility>

namespace forms {

Timer::Timer(QObject* parent)
    : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (std::exchange(ticking_, true))
            return;
        runEvent(onTimer);
        ticking_ = false;
    });
}

void Timer::setEnabled(bool on)
{
    enabled_ = on;
    apply();
}

void Timer::setInterval(int ms)
{
    interval_ = std::clamp(ms, 0, 65535);
    apply();
}

void Timer::apply()
{
    // Setting the interval or enabling again restarts the count, as such timers do.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

} // namespace forms
