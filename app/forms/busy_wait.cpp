// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/busy_wait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSemaphore>
#include <memory>

namespace forms {

namespace {

// Qt stacks override cursors, so tying the push and the pop to one scope keeps them paired.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void waitBusy(const QFuture<void>& work, std::chrono::milliseconds quiet)
{
    if (work.isFinished())
        return;
    // Released on the thread that ends the work, however it ends.
    auto ended = std::make_shared<QSemaphore>();
    // The semaphore is shared because this function may return before the continuation has
    // released it. A cancelled future skips the then step, so onCanceled releases it instead.
    QFuture<void>(work)
        .then(QtFuture::Launch::Sync, [ended](const QFuture<void>&) { ended->release(); })
        .onCanceled([ended] { ended->release(); });
    if (ended->tryAcquire(1, int(quiet.count())) || work.isFinished())
        return;
    const WaitCursor cursor;
    constexpr auto drawnOnly = QEventLoop::ExcludeUserInputEvents
        | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    while (!work.isFinished()) {
        QCoreApplication::processEvents(drawnOnly);
        // Sleeps at most 10 ms between rounds of drawing, yet wakes at once when the work ends.
        ended->tryAcquire(1, 10);
    }
}

} // namespace forms
