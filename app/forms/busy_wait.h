// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QFuture>
#include <chrono>

namespace forms {

// Waits on the user-interface thread until `work` (running on another thread) has ended. A
// short wait is a plain one. Past `quiet`, the windows go on being drawn (exposed, resized,
// updated) under the wait cursor, while the person's input, the timers and the sockets are
// held back: they are handled after the wait, in the order they came, never in the middle of
// what waits.
void waitBusy(
    const QFuture<void>& work, std::chrono::milliseconds quiet = std::chrono::milliseconds(100));

template <class T> void waitBusy(const QFuture<T>& work)
{
    waitBusy(QFuture<void>(work));
}

} // namespace forms
