// SPDX-License-Identifier: GPL-2.0-or-later
// Waiting for slow work on the user-interface thread: the window goes on being drawn under the
// wait cursor, while timers wait until the work has ended; a short wait is a plain one.

#include "app/forms/busy_wait.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Records what it saw each time it was painted while the work ran.
class Probe : public QWidget
{
public:
    std::function<bool()> working;
    int paintsWhileWorking = 0;
    bool waitCursorSeen = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        if (working && working()) {
            ++paintsWhileWorking;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            waitCursorSeen = waitCursorSeen || (cursor && cursor->shape() == Qt::WaitCursor);
        }
    }
};

QFuture<void> sleeping(int ms)
{
    return QtConcurrent::run([ms] { QThread::msleep(static_cast<unsigned long>(ms)); });
}

} // namespace

class BusyWaitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawsUnderTheWaitCursorOnlyWhenSlow_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::addColumn<int>("quietMs"); // generous for the quick work on a busy machine
        QTest::addColumn<bool>("busy");
        QTest::newRow("quick: a plain wait") << 20 << 3000 << false;
        QTest::newRow("slow: drawn, wait cursor") << 600 << 100 << true;
    }
    void drawsUnderTheWaitCursorOnlyWhenSlow()
    {
        QFETCH(int, workMs);
        QFETCH(int, quietMs);
        QFETCH(bool, busy);
        Probe probe;
        probe.resize(100, 80);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        const QFuture<void> work = sleeping(workMs);
        probe.working = [work] { return !work.isFinished(); };
        probe.update();
        forms::waitBusy(work, std::chrono::milliseconds(quietMs));
        QVERIFY(work.isFinished());
        QCOMPARE(probe.paintsWhileWorking > 0, busy);
        QCOMPARE(probe.waitCursorSeen, busy);
        QVERIFY(!QGuiApplication::overrideCursor()); // restored
    }

    // A timer that comes due during the wait (a slideshow's tick) runs after it, never in the
    // middle of what waits.
    void timersWaitForTheEnd()
    {
        bool ended = false;
        bool tickedEarly = false;
        int ticks = 0;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            tickedEarly = !ended;
        });
        timer.start(20);
        forms::waitBusy(sleeping(400));
        ended = true;
        QTRY_COMPARE(ticks, 1);
        QVERIFY(!tickedEarly);
    }

    // Work that fails or is cancelled ends the wait as well.
    void endsWithFailedWork()
    {
        const QFuture<void> failing = QtConcurrent::run([] {
            QThread::msleep(300);
            throw std::runtime_error("no");
        });
        QElapsedTimer clock;
        clock.start();
        forms::waitBusy(failing);
        QVERIFY(failing.isFinished());
        QVERIFY(clock.elapsed() < 5000);
    }
};

QTEST_MAIN(BusyWaitTest)
#include "tst_busy_wait.moc"
