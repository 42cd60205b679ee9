// SPDX-License-Identifier: GPL-2.0-or-later
#include "slideshow/speed.h"

#include "app/forms/messages.h"
#include "app/forms/timer.h"

#include <QLabel>
#include <algorithm>

// Turns the speed holder's text into a timer interval, finds the level that has an interval, and
// applies a picked level to holder and timer before confirming it.
int heldInterval(const QString& holder)
{
    const QString text = holder.trimmed();
    // Five digits at most keep toInt in range: 99999 converts and then fails the 65535 limit
    // below. A sign fails the digit test.
    const bool digits = !text.isEmpty() && text.size() <= 5
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
    const int value = digits ? text.toInt() : 0;
    return value >= 1 && value <= 65535 ? value : speedLevel(Speed::Medium).interval;
}

int markedLevel(int interval)
{
    for (std::size_t level = 0; level < speedLevels.size(); ++level) {
        if (speedLevels[level].interval == interval)
            return static_cast<int>(level);
    }
    return -1;
}

void pickSpeed(const SpeedLevel& level, QLabel& holder, forms::Timer& timer)
{
    holder.setText(QString::number(level.interval));
    timer.setInterval(level.interval);
    forms::MsgBox(level.message, forms::MsgIcon::None, forms::viewerCaption);
}
