// SPDX-License-Identifier: GPL-2.0-or-later
// The texts of the file-information frame.
#include <QLocale>
#include <QTest>

#include "app/info_text.h"

// Checks the two functions that turn a file length and a picture's width and height into text. The
// length cases run from a data table through one slot and sit on both sides of each rounding
// boundary, since an exact half kilobyte goes to the even neighbour.
class InfoTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Expected texts are spelled with a point, as in 224.5, so the machine's own locale must not
    // decide the format.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void sizeText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << 0 << "0bytes";
        QTest::newRow("100") << 100 << "100bytes";
        // 512 / 1024 is 0.5, which rounds to the even 0, and a figure of 0 is shown in bytes
        // instead.
        QTest::newRow("half a kilobyte goes to 0") << 512 << "512bytes";
        QTest::newRow("513") << 513 << "1KB";
        QTest::newRow("1535") << 1535 << "1KB";
        QTest::newRow("1.5 goes to 2") << 1536 << "2KB";
        QTest::newRow("2.5 goes to 2") << 2560 << "2KB";
        QTest::newRow("3.5 goes to 4") << 3584 << "4KB";
        QTest::newRow("45,000-byte JPEG") << 45000 << "44KB";
        QTest::newRow("largest below 32768KB") << 33553919 << "32767KB";
        // From here on the kilobyte figure needs more than 16 bits.
        QTest::newRow("32767.5 goes to 32768") << 33553920 << "32768KB";
        QTest::newRow("32 MiB") << 33554432 << "32768KB";
        QTest::newRow("32768.5 goes to 32768") << 33554944 << "32768KB";
        QTest::newRow("32769.5 goes to 32770") << 33555968 << "32770KB";
        QTest::newRow("40,000,000 bytes: 39062.5 goes to 39062") << 40000000 << "39062KB";
        QTest::newRow("largest 32-bit length") << 2147483647 << "2097152KB";
    }
    void sizeText()
    {
        QFETCH(int, length);
        QFETCH(QString, expected);
        // The leading :: reaches the free function, which this slot of the same name hides.
        QCOMPARE(::sizeText(length), expected);
    }

    void pixelSizeText()
    {
        QCOMPARE(::pixelSizeText(640, 480), QString("640 X 480"));
        QCOMPARE(::pixelSizeText(449, 224.5f), QString("449 X 224.5"));
    }
};

QTEST_GUILESS_MAIN(InfoTextTest)
#include "tst_infotext.moc"
