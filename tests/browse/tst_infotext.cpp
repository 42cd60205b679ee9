// The texts of the file-information frame.
#include <QLocale>
#include <QTest>

#include "app/forms/error.h"
#include "browse/info_text.h"

class InfoTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void sizeText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << 0 << "0bytes";
        QTest::newRow("100") << 100 << "100bytes";
        QTest::newRow("half a kilobyte goes to 0") << 512 << "512bytes";
        QTest::newRow("513") << 513 << "1KB";
        QTest::newRow("1535") << 1535 << "1KB";
        QTest::newRow("1.5 goes to 2") << 1536 << "2KB";
        QTest::newRow("2.5 goes to 2") << 2560 << "2KB";
        QTest::newRow("3.5 goes to 4") << 3584 << "4KB";
        QTest::newRow("45,000-byte JPEG") << 45000 << "44KB";
        QTest::newRow("largest that fits") << 33553919 << "32767KB";
    }
    void sizeText()
    {
        QFETCH(int, length);
        QFETCH(QString, expected);
        QCOMPARE(::sizeText(length), expected);
    }

    void sizeTextOverflow_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("first that overflows") << 33553920;
        QTest::newRow("40,000,000 bytes") << 40000000;
    }
    void sizeTextOverflow()
    {
        QFETCH(int, length);
        QVERIFY_THROWS_EXCEPTION(forms::Error, ::sizeText(length));
    }

    void pixelSizeText()
    {
        QCOMPARE(::pixelSizeText(640, 480), QString("640 X 480"));
        QCOMPARE(::pixelSizeText(449, 224.5f), QString("449 X 224.5"));
    }
};

QTEST_GUILESS_MAIN(InfoTextTest)
#include "tst_infotext.moc"
