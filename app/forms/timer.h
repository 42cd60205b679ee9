// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QTimer>
#include <functional>

namespace forms {

// A timer with the enabled switch and the interval apart: it ticks while enabled with an
// interval of 1 to 65,535 ms; interval 0 gives no tick. A tick never starts while the
// previous one is still running (a handler that waits in a message box, say).
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    int interval() const { return interval_; }
    void setInterval(int ms);

    std::function<void()> onTimer;

private:
    void apply();

    QTimer timer_;
    bool enabled_ = false;
    int interval_ = 0;
    bool ticking_ = false;
};

} // namespace forms
