// SPDX-License-Identifier: GPL-2.0-or-later
// The one budget of the decodes in flight: what it admits, what waits, that every
// reservation gives its memory back however it ends, and that the pixel memory it keeps counts
// within it and never keeps a decode waiting.

#include "app/picture/memory_budget.h"

#include "app/picture/pixel_buffer.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using forms::MemoryBudget;
using For = MemoryBudget::For;

Q_DECLARE_METATYPE(For)

class MemoryBudgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A budget of 800 bytes (ahead share 100) with `held` reserved: is `bytes` for `purpose`
    // admitted now?
    void admits_data()
    {
        QTest::addColumn<qint64>("held");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<For>("purpose");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("show: fits exactly") << 300LL << 500LL << For::Show << true;
        QTest::newRow("show: a byte over what is left") << 300LL << 501LL << For::Show << false;
        QTest::newRow("show: the whole capacity, alone") << 0LL << 800LL << For::Show << true;
        QTest::newRow("show: over the capacity") << 0LL << 801LL << For::Show << false;
        QTest::newRow("show: nothing costs nothing") << 800LL << 0LL << For::Show << true;
        QTest::newRow("ahead: within its share") << 700LL << 100LL << For::Ahead << true;
        QTest::newRow("ahead: over its share, budget empty") << 0LL << 101LL << For::Ahead << false;
        QTest::newRow("ahead: within its share, no room") << 750LL << 60LL << For::Ahead << false;
    }
    void admits()
    {
        QFETCH(qint64, held);
        QFETCH(qint64, bytes);
        QFETCH(For, purpose);
        QFETCH(bool, admitted);
        const MemoryBudget budget(800);
        QCOMPARE(budget.aheadShare(), 100);
        const auto holding = budget.tryReserve(held, For::Show);
        QVERIFY(holding);
        const auto asked = budget.tryReserve(bytes, purpose);
        QCOMPARE(bool(asked), admitted);
        QCOMPARE(budget.reserved(), held + (admitted ? bytes : 0));
    }

    // Ending, moving and assigning a reservation each give back exactly its bytes once; copies
    // of the budget are the same budget.
    void reservationsGiveBackTheirBytes()
    {
        const MemoryBudget budget(1000);
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is under test
        const MemoryBudget same = budget;
        {
            auto a = same.tryReserve(400, For::Show);
            QCOMPARE(budget.reserved(), 400);
            // The moved-from one, ending with this block, gives back nothing.
            MemoryBudget::Reservation moved = *std::move(a);
            QCOMPARE(budget.reserved(), 400);
            QCOMPARE(moved.bytes(), 400);
            moved = *budget.tryReserve(100, For::Show); // gives back the 400
            QCOMPARE(budget.reserved(), 100);
        }
        QCOMPARE(budget.reserved(), 0);
        // A reservation may outlive every copy of its budget.
        std::optional<MemoryBudget::Reservation> outliving;
        {
            const MemoryBudget gone(10);
            outliving = gone.tryReserve(10, For::Show);
        }
        outliving.reset();
    }

    // What can never be admitted is refused at once rather than waited for.
    void refusesWhatNeverFits()
    {
        const MemoryBudget budget(800);
        const auto held = budget.tryReserve(800, For::Show);
        QVERIFY(!budget.reserve(801, For::Show));
        QVERIFY(!budget.reserve(101, For::Ahead));
    }

    // Decodes on many threads: together they never hold more than the capacity, a picture to
    // show that waits gets its room before pictures prepared ahead that come later, and every
    // byte comes back.
    void threadsStayWithinTheCapacity()
    {
        const MemoryBudget budget(1000);
        std::atomic<qint64> inFlight { 0 };
        std::atomic<qint64> peak { 0 };
        std::atomic<int> refused { 0 };
        const auto work = [&](qint64 bytes, For purpose) {
            const auto reservation = budget.reserve(bytes, purpose);
            if (!reservation) {
                ++refused;
                return;
            }
            const qint64 now = inFlight += bytes;
            for (qint64 seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) { }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            inFlight -= bytes;
        };
        std::vector<std::thread> threads;
        threads.reserve(24);
        for (int i = 0; i < 24; ++i)
            threads.emplace_back(work, i % 4 == 0 ? 700 : 120, i % 4 == 0 ? For::Show : For::Ahead);
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(refused, 0);
        QVERIFY2(peak <= 1000, qPrintable(QString::number(peak)));
        QCOMPARE(budget.reserved(), 0);
    }

    // With 32 MB of pixel memory kept in a budget of 100 MB (ahead share 12.5 MB) and `held`
    // reserved: is `bytes` for `purpose` admitted, and what stays kept? A picture to show gets
    // what is kept when it needs the room, and only then; one prepared ahead gets all of it.
    void keptMemoryGivesWay_data()
    {
        constexpr qint64 mb = 1 << 20;
        QTest::addColumn<qint64>("held");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<For>("purpose");
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<qint64>("keptAfter");
        QTest::newRow("fits beside it") << 0LL << 68 * mb << For::Show << true << 32 * mb;
        QTest::newRow("needs its room") << 0LL << 69 * mb << For::Show << true << 0LL;
        QTest::newRow("ahead, fits beside it") << 0LL << 10 * mb << For::Ahead << true << 0LL;
        QTest::newRow("would not fit even without it")
            << 60 * mb << 41 * mb << For::Show << false << 32 * mb;
    }
    void keptMemoryGivesWay()
    {
        QFETCH(qint64, held);
        QFETCH(qint64, bytes);
        QFETCH(For, purpose);
        QFETCH(bool, admitted);
        QFETCH(qint64, keptAfter);
        const MemoryBudget budget(100LL << 20);
        budget.keep(std::make_unique<forms::PixelMapping>(32 << 20));
        QCOMPARE(budget.kept(), 32LL << 20);
        const auto holding = budget.tryReserve(held, For::Show);
        QVERIFY(holding);
        const auto asked = budget.tryReserve(bytes, purpose);
        QCOMPARE(bool(asked), admitted);
        QCOMPARE(budget.kept(), keptAfter);
        // A reservation that may wait never waits for kept memory: it takes its room.
        if (keptAfter != 0 && admitted)
            QVERIFY(budget.reserve((100LL << 20) - held - bytes, For::Show));
    }

    // Pixel memory is kept only while no decode is in flight (one beside decodes that made
    // their own buffers raises the peak) and within the capacity, and only taken whole.
    void keepsOnlyWhileNothingIsInFlight()
    {
        const MemoryBudget budget(100LL << 20);
        std::optional<MemoryBudget::Reservation> decoding = budget.tryReserve(1, For::Ahead);
        budget.keep(std::make_unique<forms::PixelMapping>(32 << 20));
        QCOMPARE(budget.kept(), 0);
        decoding.reset();
        budget.keep(std::make_unique<forms::PixelMapping>(120 << 20));
        QCOMPARE(budget.kept(), 0);
        budget.keep(std::make_unique<forms::PixelMapping>(30 << 20));
        QCOMPARE(budget.kept(), 30LL << 20);
        QVERIFY(!budget.takeKept(32 << 20));
        QVERIFY(!budget.takeKept(28 << 20));
        const std::unique_ptr<forms::PixelMapping> taken = budget.takeKept(30 << 20);
        QVERIFY(taken);
        QCOMPARE(taken->length(), std::size_t(30) << 20);
        QCOMPARE(budget.kept(), 0);
    }

    void aShowWaitingGoesBeforeLaterAheadDecodes()
    {
        const MemoryBudget budget(1000);
        auto first = budget.tryReserve(600, For::Show);
        std::atomic_bool shown { false };
        std::thread show([&] {
            const auto r = budget.reserve(900, For::Show); // waits for `first`
            shown = true;
        });
        // Once the show waits, an ahead decode that would fit beside `first` is not started.
        QTRY_VERIFY(!budget.tryReserve(100, For::Ahead));
        QVERIFY(!shown);
        first.reset();
        show.join();
        QVERIFY(shown);
        QVERIFY(budget.tryReserve(100, For::Ahead));
    }
};

QTEST_GUILESS_MAIN(MemoryBudgetTest)
#include "tst_memory_budget.moc"
