// SPDX-License-Identifier: GPL-2.0-or-later
// The mapped pixel buffer decoders fill: its shape, that its copies behave as any image's, and
// that its memory is given back with the last copy, not before; a reusable one's is kept a
// moment for the next of about its size.

#include "app/picture/pixel_buffer.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <thread>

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

    // A large reusable image's memory serves the next reusable image of about its size once its
    // last copy goes; never a much smaller or a larger one; a small one's is given back. Each
    // row asks for more than the rows before left, so that their memory never serves it.
    void reusedForAboutItsSize_data()
    {
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("next");
        QTest::addColumn<bool>("reused");
        QTest::newRow("half the size") << QSize(3000, 2000) << QSize(3000, 1000) << false;
        QTest::newRow("the same size") << QSize(4000, 2000) << QSize(4000, 2000) << true;
        QTest::newRow("a little smaller") << QSize(5000, 2000) << QSize(5000, 1700) << true;
        QTest::newRow("larger") << QSize(6000, 2000) << QSize(6000, 2001) << false;
        QTest::newRow("small") << QSize(1000, 1000) << QSize(1000, 1000) << false;
    }
    void reusedForAboutItsSize()
    {
        QFETCH(QSize, first);
        QFETCH(QSize, next);
        QFETCH(bool, reused);
        QImage image = forms::reusableImage(first.width(), first.height(), QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        image.fill(qRgb(1, 2, 3));
        const uchar* memory = image.constBits();
        image = QImage();
        const bool kept = first.width() * first.height() * 4 >= (4 << 20);
        QCOMPARE(mapped(memory), kept);
        const QImage again
            = forms::reusableImage(next.width(), next.height(), QImage::Format_RGB32);
        QCOMPARE(again.size(), next);
        QCOMPARE(again.bytesPerLine(), next.width() * 4);
        if (kept) // a small one's place may be mapped afresh
            QCOMPARE(again.constBits() == memory, reused);
    }

    // Kept for a moment only, and no more than two: the rest is given back.
    void keptBriefly()
    {
        const auto dropped = [](int width) {
            QImage image = forms::reusableImage(width, 2000, QImage::Format_RGB32);
            image.fill(qRgb(1, 2, 3));
            return image.constBits(); // its last copy goes here
        };
        std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // what tests before left
        const uchar* first = dropped(5001);
        const uchar* second = dropped(5002);
        QVERIFY(mapped(first) && mapped(second));
        const uchar* third = dropped(5003);
        QVERIFY2(!mapped(first), "the oldest of three goes");
        QVERIFY(mapped(second) && mapped(third));
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const QImage other = forms::reusableImage(5004, 2000, QImage::Format_RGB32);
        QVERIFY2(!mapped(second) && !mapped(third), "kept no longer than a second");
        QVERIFY(mapped(other.constBits()));
    }
};

QTEST_APPLESS_MAIN(PixelBufferTest)
#include "tst_pixel_buffer.moc"
