// SPDX-License-Identifier: GPL-2.0-or-later
// The mapped pixel buffer decoders fill: its shape, that its copies behave as any image's, and
// that its memory is given back with the last copy, not before; a reusable one's is kept by its
// budget a moment for the next of its size, and then given back.

#include "app/picture/pixel_buffer.h"

#include "app/picture/memory_budget.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using forms::MemoryBudget;

namespace {

// Whether the address lies in one of this process's mappings.
bool mapped(const void* address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const auto at = reinterpret_cast<quintptr>(address);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> range = line.split(' ').value(0).split('-');
        if (range.size() == 2 && range[0].toULongLong(nullptr, 16) <= at
            && at < range[1].toULongLong(nullptr, 16))
            return true;
    }
    return false;
}

// A reusable image of `size` made within `budget`, written whole and then let go: the address
// of its memory.
const uchar* dropped(QSize size, const MemoryBudget& budget)
{
    QImage image = forms::reusableImage(size.width(), size.height(), QImage::Format_RGB32, budget);
    image.fill(qRgb(255, 0, 255));
    return image.constBits();
}

} // namespace

class PixelBufferTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shape_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<qsizetype>("stride");
        QTest::newRow("32-bit") << 3001 << QImage::Format_RGB32 << qsizetype(12004);
        QTest::newRow("grey, rows padded to 4 bytes")
            << 3001 << QImage::Format_Grayscale8 << qsizetype(3004);
        QTest::newRow("1-bit") << 33 << QImage::Format_Mono << qsizetype(8);
    }
    void shape()
    {
        QFETCH(int, width);
        QFETCH(QImage::Format, format);
        QFETCH(qsizetype, stride);
        const QImage image = forms::mappedImage(width, 700, format);
        QCOMPARE(image.size(), QSize(width, 700));
        QCOMPARE(image.format(), format);
        QCOMPARE(image.bytesPerLine(), stride);
        // Zeroed, to the last byte of the last row.
        const uchar* last = image.constScanLine(699);
        QVERIFY(std::all_of(last, last + stride, [](uchar b) { return b == 0; }));
    }

    void emptySizesGiveNull()
    {
        QVERIFY(forms::mappedImage(0, 10, QImage::Format_RGB32).isNull());
        QVERIFY(forms::mappedImage(10, -1, QImage::Format_RGB32).isNull());
        QVERIFY(forms::mappedImage(10, 10, QImage::Format_Invalid).isNull());
    }

    void copiesShareUntilWrittenAndTheLastUnmaps()
    {
        QImage image = forms::mappedImage(4000, 3000, QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        image.fill(qRgb(10, 20, 30));
        const uchar* memory = image.constBits();
        QVERIFY(mapped(memory));
        QImage copy = image;
        image = QImage();
        QVERIFY2(mapped(memory), "a copy still shows the pixels");
        QCOMPARE(copy.pixel(3999, 2999), qRgb(10, 20, 30));
        QImage written = copy;
        written.setPixel(0, 0, qRgb(1, 2, 3)); // detaches: the shared pixels stay as they were
        QCOMPARE(copy.pixel(0, 0), qRgb(10, 20, 30));
        QVERIFY(written.constBits() != memory);
        copy = QImage();
        QVERIFY2(!mapped(memory), "the last copy gives the mapping back");
    }

    // A large reusable image's memory, kept by its budget once its last copy goes, serves the
    // next reusable image within the same 2 MB, and no other.
    void reusedForItsSizeOnly_data()
    {
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("next");
        QTest::addColumn<bool>("reused");
        QTest::newRow("the same size") << QSize(3000, 2000) << QSize(3000, 2000) << true;
        QTest::newRow("turned a quarter") << QSize(3000, 2000) << QSize(2000, 3000) << true;
        QTest::newRow("a little smaller, the same 2 MB")
            << QSize(3000, 2000) << QSize(3000, 1950) << true;
        QTest::newRow("a row larger, into the next 2 MB")
            << QSize(4096, 1024) << QSize(4096, 1025) << false;
        QTest::newRow("2 MB smaller") << QSize(3000, 2000) << QSize(3000, 1800) << false;
        QTest::newRow("half the size") << QSize(6000, 4000) << QSize(3000, 4000) << false;
        QTest::newRow("under the size worth keeping")
            << QSize(1000, 1000) << QSize(1000, 1000) << false;
    }
    void reusedForItsSizeOnly()
    {
        QFETCH(QSize, first);
        QFETCH(QSize, next);
        QFETCH(bool, reused);
        const MemoryBudget budget;
        const uchar* memory = dropped(first, budget);
        const auto bytes = std::size_t(first.width()) * std::size_t(first.height()) * 4;
        const bool kept = bytes >= MemoryBudget::smallestKept;
        QCOMPARE(mapped(memory), kept);
        QCOMPARE(budget.kept(), kept ? qint64(MemoryBudget::keptLength(bytes)) : 0);
        const QImage again
            = forms::reusableImage(next.width(), next.height(), QImage::Format_RGB32, budget);
        QCOMPARE(again.size(), next);
        QCOMPARE(again.bytesPerLine(), next.width() * 4);
        if (kept) // a small one's place may be mapped afresh
            QCOMPARE(again.constBits() == memory, reused);
        QCOMPARE(budget.kept() == 0, reused || !kept);
    }

    // Kept no more than two at once, and each no longer than its budget keeps them, without a
    // further call to let the last go; all of them go with the budget.
    void keptBriefly()
    {
        using namespace std::chrono_literals;
        const QSize size(3000, 2000);
        {
            const MemoryBudget budget(MemoryBudget::defaultCapacity, 200ms);
            const uchar* first = dropped(size, budget);
            const uchar* second = dropped(size + QSize(0, 1000), budget);
            QVERIFY(mapped(first) && mapped(second));
            const uchar* third = dropped(size + QSize(0, 2000), budget);
            QVERIFY2(!mapped(first), "the oldest of three goes");
            QVERIFY(mapped(second) && mapped(third));
            QTRY_VERIFY_WITH_TIMEOUT(!mapped(second) && !mapped(third), 2000);
            QCOMPARE(budget.kept(), 0);
        }
        const uchar* outlived = nullptr;
        {
            const MemoryBudget budget;
            outlived = dropped(size, budget);
            QVERIFY(mapped(outlived));
        }
        QVERIFY2(!mapped(outlived), "the budget's end gives back what it keeps");
        // An image that outlives every other copy of its budget gives its memory back.
        QImage image;
        {
            const MemoryBudget budget;
            image = forms::reusableImage(size.width(), size.height(), QImage::Format_RGB32, budget);
        }
        outlived = image.constBits();
        image = QImage();
        QVERIFY(!mapped(outlived));
    }

    // Images made and let go on many threads at once within one budget.
    void threadsShareOneBudget()
    {
        const MemoryBudget budget(MemoryBudget::defaultCapacity, std::chrono::milliseconds(5));
        std::vector<std::thread> threads;
        threads.reserve(6);
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&budget, t] {
                for (int i = 0; i < 40; ++i) {
                    const QSize size(2048 + 512 * ((t + i) % 3), 2048);
                    QImage image = forms::reusableImage(
                        size.width(), size.height(), QImage::Format_RGB32, budget);
                    image.fill(qRgb(t, i, 0));
                    if (image.pixel(size.width() - 1, size.height() - 1) != qRgb(t, i, 0))
                        qFatal("an image's memory was shared");
                }
            });
        for (std::thread& t : threads)
            t.join();
        QVERIFY(budget.kept() <= qint64(MemoryBudget::mostKept
                    * MemoryBudget::keptLength(std::size_t(3072) * 2048 * 4)));
    }
};

QTEST_APPLESS_MAIN(PixelBufferTest)
#include "tst_pixel_buffer.moc"
