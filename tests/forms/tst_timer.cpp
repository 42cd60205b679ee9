// SPDX-License-Identifier: GPL-2.0-or-later
// The timer: enabled and interval apart, interval 0 gives no tick, ticks never overlap, and a
// new interval counts from the moment it is set.
#include <QTest>
#include <algorithm>
#include <functional>

#include "app/forms/error.h"
#include "app/forms/services.h"
#include "app/forms/timer.h"
#include "tests/support/fake_services.h"

using TimerStep = std::function<void(forms::Timer&)>;
// Lets a step travel in a QVariant, as the columns of a data table and QFETCH require.
Q_DECLARE_METATYPE(TimerStep)

class TimerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noTick_data()
    {
        QTest::addColumn<TimerStep>("step");
        // The explicit TimerStep matters in each row: a bare lambda has a type of its own, which
        // would not match the column.
        QTest::newRow("enabled, interval 0") << TimerStep([](forms::Timer& t) {
            t.setEnabled(true);
            t.setInterval(0);
        });
        QTest::newRow("an interval, not enabled")
            << TimerStep([](forms::Timer& t) { t.setInterval(10); });
        QTest::newRow("a negative interval") << TimerStep([](forms::Timer& t) {
            t.setEnabled(true);
            t.setInterval(-10);
        });
        QTest::newRow("running, then interval 0") << TimerStep([](forms::Timer& t) {
            t.setEnabled(true);
            t.setInterval(10);
            t.setInterval(0);
        });
        QTest::newRow("running, then disabled") << TimerStep([](forms::Timer& t) {
            t.setInterval(10);
            t.setEnabled(true);
            t.setEnabled(false);
        });
        // If the 10 ms already under way were allowed to run out first, a tick would come within
        // the 200 ms that noTick() waits.
        QTest::newRow("running, then a long interval") << TimerStep([](forms::Timer& t) {
            t.setInterval(10);
            t.setEnabled(true);
            t.setInterval(60000);
        });
    }
    void noTick()
    {
        QFETCH(TimerStep, step);
        forms::Timer timer;
        int ticks = 0;
        // Set before the step runs, so that a tick during the step itself is counted too.
        timer.onTimer = [&] { ++ticks; };
        step(timer);
        // Time for some twenty ticks at 10 ms, with the event loop running; a plain sleep would
        // hold ticks back and prove nothing.
        QTest::qWait(200);
        QCOMPARE(ticks, 0);
    }

    void ticks_data()
    {
        QTest::addColumn<TimerStep>("step");
        QTest::newRow("enabled, then an interval") << TimerStep([](forms::Timer& t) {
            t.setEnabled(true);
            t.setInterval(10);
        });
        QTest::newRow("an interval, then enabled") << TimerStep([](forms::Timer& t) {
            t.setInterval(10);
            t.setEnabled(true);
        });
        QTest::newRow("running with a long interval, then a short one")
            << TimerStep([](forms::Timer& t) {
                   t.setInterval(60000);
                   t.setEnabled(true);
                   // Lets the long interval start counting. If the new one had to wait for it to
                   // end, the first tick would be a minute away, well past the two seconds
                   // allowed.
                   QTest::qWait(20);
                   t.setInterval(10);
               });
        QTest::newRow("the longest interval, then a short one") << TimerStep([](forms::Timer& t) {
            t.setEnabled(true);
            t.setInterval(65535);
            t.setInterval(10);
        });
    }
    void ticks()
    {
        QFETCH(TimerStep, step);
        forms::Timer timer;
        int ticks = 0;
        timer.onTimer = [&] { ++ticks; };
        step(timer);
        // Two ticks, because a timer that fired once and stopped would satisfy a wait for one.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 2000);
    }

    // A tick that runs the event loop (a message box, a wait) outlasts the interval: the
    // next tick waits for it to end, also when the tick sets the timer going again (a
    // slideshow changing its speed), and the ticks go on afterwards.
    void ticksNeverOverlap_data()
    {
        QTest::addColumn<TimerStep>("inTick");
        // Does nothing extra: the wait is in the handler that ticksNeverOverlap() installs, and
        // runs after the step in each row.
        QTest::newRow("a tick that waits") << TimerStep([](forms::Timer&) {});
        QTest::newRow("a tick that sets the interval, then waits")
            << TimerStep([](forms::Timer& t) { t.setInterval(5); });
        QTest::newRow("a tick that disables and enables, then waits")
            << TimerStep([](forms::Timer& t) {
                   t.setEnabled(false);
                   t.setEnabled(true);
               });
    }
    void ticksNeverOverlap()
    {
        QFETCH(TimerStep, inTick);
        forms::Timer timer;
        int running = 0, most = 0, ticks = 0;
        timer.onTimer = [&] {
            ++ticks;
            // Counts the handlers now in progress and keeps the highest count. A tick arriving
            // during another's wait would raise running from 1 to 2, and most would stay 2 after
            // both had ended.
            most = std::max(most, ++running);
            inTick(timer);
            // Runs the event loop for twelve intervals of 5 ms, giving an overlapping tick ample
            // chance to show itself.
            QTest::qWait(60);
            --running;
        };
        timer.setInterval(5);
        timer.setEnabled(true);
        // Three ticks show that holding back the next one during a tick does not stop the timer
        // for good.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 3000);
        timer.setEnabled(false);
        QCOMPARE(most, 1);
    }

    void failingTickIsReportedAndTicksGoOn()
    {
        QList<ShownMessage> shown;
        // Stands after the list and before the timer: locals go in reverse order, so the timer
        // ends first and the list outlives the recorder writing to it.
        const forms::ScopedService<forms::MessageService> messages(
            std::make_unique<RecordingMessages>(shown));
        forms::Timer timer;
        // The exception has to be caught between the handler and the event loop, and turned into a
        // message.
        timer.onTimer = [] { throw forms::Error("Path not found"); };
        timer.setInterval(10);
        timer.setEnabled(true);
        // The second message proves that the timer kept going after the first failure.
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 2, 2000);
        timer.setEnabled(false);
        QCOMPARE(shown[0].text, QString("Path not found"));
        QCOMPARE(shown[1].text, QString("Path not found"));
    }
};

// Timers need an event loop but no windows, so an application object without a display is enough.
QTEST_GUILESS_MAIN(TimerTest)
#include "tst_timer.moc"
