// SPDX-License-Identifier: GPL-2.0-or-later
// The mapped pixel buffer decoders fill: its shape, that its copies behave as any image's, and
// that its memory is given back with the last copy, not before.

#include "app/picture/pixel_buffer.h"

#include <QFile>
#include <QTest>
#include <algorithm>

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
};

QTEST_APPLESS_MAIN(PixelBufferTest)
#include "tst_pixel_buffer.moc"
