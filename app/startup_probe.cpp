// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/startup_probe.h"

#include <QApplication>
#include <QEvent>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// An application-wide event filter waits for the first paint of a widget whose parent inherits the
// named class, then queues a report that prints the monotonic time and ends the process.
class FirstListPaint : public QObject
{
public:
    FirstListPaint(QObject* parent, const char* listClass)
        : QObject(parent)
        , listClass_(listClass)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A list paints on its viewport, so the parent's class is tested.
        if (event->type() == QEvent::Paint && watched->parent()
            && watched->parent()->inherits(listClass_)) {
            // Removed at once, so later paints queue no second report.
            QApplication::instance()->removeEventFilter(this);
            // Queued, so that it runs once this paint has been drawn and flushed.
            QMetaObject::invokeMethod(this, &FirstListPaint::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void report()
    {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        // Skips destructors and stdio's own flush, hence the fflush before it.
        _exit(0);
    }

    // Not copied: the string must outlive the filter.
    const char* listClass_;
};

} // namespace

void exitWhenFirstDrawn(const char* listClass)
{
    // The QApplication must exist by now; it becomes the filter's owner.
    QApplication::instance()->installEventFilter(
        new FirstListPaint(QApplication::instance(), listClass));
}

void exitWhenFirstDrawnIfAsked()
{
    if (!qEnvironmentVariableIsEmpty("LUMORA_EXIT_WHEN_DRAWN"))
        exitWhenFirstDrawn("forms::FileListBox");
}
