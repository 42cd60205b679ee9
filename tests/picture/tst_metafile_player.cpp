// SPDX-License-Identifier: GPL-2.0-or-later
// The metafile player on small WMF and EMF files written by the test: what each record draws,
// told by the colours of chosen pixels, and how it copes with records that lie about their
// sizes.
#include "app/picture/metafile_helper/convert_emf.h"
#include "app/picture/metafile_helper/dib_image.h"
#include "app/picture/metafile_helper/gdi_text.h"
#include "app/picture/metafile_helper/metafile_player.h"

#include <QTest>
#include <QtEndian>

namespace {

using Words = std::vector<qint64>;

void put32(QByteArray& out, qint64 value)
{
    out.append(4, '\0');
    qToLittleEndian(quint32(value), out.data() + out.size() - 4);
}

void put16(QByteArray& out, qint64 value)
{
    out.append(2, '\0');
    qToLittleEndian(quint16(value), out.data() + out.size() - 2);
}

QByteArray dwords(const Words& values)
{
    QByteArray out;
    for (const qint64 v : values)
        put32(out, v);
    return out;
}

// One EMF record of 32-bit fields, with extra bytes after them.
QByteArray emr(quint32 type, const Words& fields, const QByteArray& extra = {})
{
    QByteArray out;
    put32(out, type);
    put32(out, 8 + fields.size() * 4 + extra.size());
    return out + dwords(fields) + extra;
}

// An EMF of `records` whose frame is 100 x 100 pixels of a 96 dpi reference device.
QByteArray emf(const QByteArray& records)
{
    const QByteArray end = emr(14, { 0, 16, 20 });
    QByteArray out;
    put32(out, 1);
    put32(out, 108);
    out += dwords({ 0, 0, 99, 99, 0, 0, 2646, 2646, 0x464D4520, 0x10000 });
    put32(out, 108 + records.size() + end.size());
    put32(out, 3);
    put16(out, 16); // handles
    put16(out, 0);
    out += dwords({ 0, 0, 0, 1920, 1080, 508, 286, 0, 0, 0, 508000, 285750 });
    return out + records + end;
}

// One WMF record of 16-bit parameters.
QByteArray wmr(quint16 function, const Words& parameters)
{
    QByteArray out;
    put32(out, 3 + qint64(parameters.size()));
    put16(out, function);
    for (const qint64 v : parameters)
        put16(out, v);
    return out;
}

// A placeable WMF of 100 x 100 logical units at 96 to the inch.
QByteArray wmf(const QByteArray& records)
{
    const QByteArray all = records + wmr(0, {});
    QByteArray out;
    put32(out, 0x9AC6CDD7);
    for (const qint64 v : { 0, 0, 0, 100, 100, 96 })
        put16(out, v);
    put32(out, 0);
    put16(out, 0);
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    put32(out, (18 + all.size()) / 2);
    put16(out, 8);
    put32(out, 64);
    put16(out, 0);
    return out + all;
}

constexpr qint64 red = 0x0000FF, blue = 0xFF0000;

// EMF: a solid brush of `color` as object 1, selected, and the null pen.
QByteArray emfBrush(qint64 color)
{
    return emr(39, { 1, 0, color, 0 }) + emr(37, { 1 }) + emr(37, { 0x80000008 });
}

QByteArray emfRect(int l, int t, int r, int b)
{
    return emr(43, { l, t, r, b });
}

// WMF: a solid brush of `color` (object 0) and the null pen (object 1), selected.
QByteArray wmfBrush(qint64 color)
{
    return wmr(0x02FC, { 0, color & 0xFFFF, color >> 16, 0 }) + wmr(0x012D, { 0 })
        + wmr(0x02FA, { 5, 0, 0, 0, 0 }) + wmr(0x012D, { 1 });
}

// A 2 x 2 bitmap, 24 bits: red and green in the top row, blue and white below.
QByteArray dib2x2()
{
    QByteArray out = dwords({ 40, 2, 2 });
    put16(out, 1);
    put16(out, 24);
    out += dwords({ 0, 16, 0, 0, 0, 0 });
    out += QByteArray::fromHex("ff0000ffffff0000"
                               "0000ff00ff000000");
    return out;
}

QByteArray stretchDibits(int x, int y, int w, int h)
{
    const QByteArray bitmap = dib2x2();
    return emr(
        81, { 0, 0, 99, 99, x, y, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, w, h }, bitmap);
}

// EMF: a font (object 1) of `height` logical units, selected.
QByteArray emfFont(qint64 height)
{
    QByteArray font = dwords({ 1, height, 0, 0, 0, 400, 0, 0 });
    for (const QChar c : QStringLiteral("DejaVu Sans"))
        put16(font, c.unicode());
    font.append(64 - 22, '\0');
    return emr(82, {}, font) + emr(37, { 1 });
}

// EMF: two bars ("||") from (10, 20), top aligned, the second 60 units on.
QByteArray emfBars()
{
    QByteArray text = dwords({ 0, 0, 99, 99, 1, 0, 0, 10, 20, 2, 76, 0, 0, 0, 0, 0, 80 });
    put16(text, '|');
    put16(text, '|');
    text += dwords({ 60, 0 });
    return emr(84, {}, text);
}

QImage play(const QByteArray& file, QSize size = QSize(100, 100))
{
    return metafile_helper::playMetafile(
        std::string_view(file.constData(), std::size_t(file.size())), size);
}

// Colours equal but for the edge of a pixel: the test frame is 100.006 pixels wide.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8
        && std::abs(qBlue(a) - qBlue(b)) < 8;
}

// Whether any pixel in `area` is darker than mid grey.
bool inked(const QImage& image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

class TestMetafilePlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("color");

        const QByteArray square = emfBrush(red) + emfRect(0, 0, 100, 100);
        QTest::newRow("emf rectangle") << emf(square) << QPoint(50, 50) << QColor(Qt::red);
        QTest::newRow("emf default brush white, pen black")
            << emf(emfRect(10, 10, 90, 90)) << QPoint(50, 50) << QColor(Qt::white);
        QTest::newRow("emf default pen drawn")
            << emf(emfRect(10, 10, 90, 90)) << QPoint(10, 50) << QColor(Qt::black);
        QTest::newRow("emf clip rect: outside left white")
            << emf(emr(30, { 0, 0, 50, 100 }) + square) << QPoint(75, 50) << QColor(Qt::white);
        QTest::newRow("emf clip rect: inside drawn")
            << emf(emr(30, { 0, 0, 50, 100 }) + square) << QPoint(25, 50) << QColor(Qt::red);
        QTest::newRow("emf exclude clip")
            << emf(emr(29, { 40, 40, 60, 60 }) + square) << QPoint(50, 50) << QColor(Qt::white);
        QTest::newRow("emf restore dc drops the clip")
            << emf(emr(33, {}) + emr(30, { 0, 0, 10, 10 }) + emr(34, { -1 }) + square)
            << QPoint(50, 50) << QColor(Qt::red);
        QTest::newRow("emf clip region, device units") << emf(
            emr(75, { 48, 5 }, dwords({ 32, 1, 1, 16, 0, 0, 30, 30, 0, 0, 30, 30 })) + square)
                                                       << QPoint(50, 50) << QColor(Qt::white);
        QTest::newRow("emf anisotropic window and viewport")
            << emf(emr(17, { 8 }) + emr(9, { 1000, 1000 }) + emr(11, { 100, 100 }) + emfBrush(red)
                   + emfRect(500, 500, 1000, 1000))
            << QPoint(25, 25) << QColor(Qt::white);
        QTest::newRow("emf anisotropic: scaled square drawn") << emf(emr(17, { 8 })
            + emr(9, { 1000, 1000 }) + emr(11, { 100, 100 }) + emfBrush(red)
            + emfRect(500, 500, 1000, 1000)) << QPoint(75, 75) << QColor(Qt::red);
        QTest::newRow("emf world transform halves")
            << emf(emr(35, { 0x3F000000, 0, 0, 0x3F000000, 0, 0 }) + square) << QPoint(75, 75)
            << QColor(Qt::white);
        QTest::newRow("emf metric mapping grows upwards")
            << emf(emr(17, { 2 }) + emr(12, { 0, 100 }) + emfBrush(red) + emfRect(0, 0, 132, 132))
            << QPoint(25, 75) << QColor(Qt::red);
        QTest::newRow("emf metric mapping: top left empty")
            << emf(emr(17, { 2 }) + emr(12, { 0, 100 }) + emfBrush(red) + emfRect(0, 0, 132, 132))
            << QPoint(25, 25) << QColor(Qt::white);
        QTest::newRow("emf stretched bitmap, top row first")
            << emf(stretchDibits(0, 0, 100, 100)) << QPoint(25, 25) << QColor(Qt::red);
        QTest::newRow("emf stretched bitmap, bottom right")
            << emf(stretchDibits(0, 0, 100, 100)) << QPoint(75, 75) << QColor(Qt::white);
        QTest::newRow("emf stretched bitmap, bottom left")
            << emf(stretchDibits(0, 0, 100, 100)) << QPoint(25, 75) << QColor(Qt::blue);
        QTest::newRow("emf bitmap mirrored by a negative height")
            << emf(stretchDibits(0, 100, 100, -100)) << QPoint(25, 25) << QColor(Qt::blue);
        const QByteArray nested = dwords({ 0, 0, 99, 99, 2, 8, 4, 4 })
            + dwords({ 0, 0, 100, 0, 100, 100, 0, 100, 25, 25, 75, 25, 75, 75, 25, 75 });
        QTest::newRow("emf alternate fill leaves the hole")
            << emf(emfBrush(red) + emr(8, {}, nested)) << QPoint(50, 50) << QColor(Qt::white);
        QTest::newRow("emf winding fill fills it")
            << emf(emr(19, { 2 }) + emfBrush(red) + emr(8, {}, nested)) << QPoint(50, 50)
            << QColor(Qt::red);
        QTest::newRow("emf ellipse leaves corners")
            << emf(emfBrush(red) + emr(42, { 0, 0, 100, 100 })) << QPoint(5, 5)
            << QColor(Qt::white);
        QTest::newRow("emf pie: counterclockwise from 3 to 12 o'clock")
            << emf(emfBrush(red) + emr(47, { 0, 0, 100, 100, 100, 50, 50, 0 })) << QPoint(70, 30)
            << QColor(Qt::red);
        QTest::newRow("emf pie: other quarters empty")
            << emf(emfBrush(red) + emr(47, { 0, 0, 100, 100, 100, 50, 50, 0 })) << QPoint(30, 70)
            << QColor(Qt::white);
        QTest::newRow("emf R2_NOT inverts white")
            << emf(emr(20, { 6 }) + square) << QPoint(50, 50) << QColor(Qt::black);
        QTest::newRow("emf path filled") << emf(emfBrush(red) + emr(59, {}) + emfRect(0, 0, 50, 50)
            + emr(60, {}) + emr(62, { 0, 0, 99, 99 }))
                                         << QPoint(25, 25) << QColor(Qt::red);
        // A figure of curves from the current position, each going on from the last.
        QTest::newRow("emf path of curves is one figure") << emf(emfBrush(red) + emr(59, {})
            + emr(27, { 100, 50 }) + emr(5, { 0, 0, 99, 99, 3, 100, 100, 50, 100, 50, 100 })
            + emr(5, { 0, 0, 99, 99, 3, 0, 100, 0, 50, 0, 50 })
            + emr(5, { 0, 0, 99, 99, 3, 0, 0, 50, 0, 50, 0 })
            + emr(5, { 0, 0, 99, 99, 3, 100, 0, 100, 50, 100, 50 }) + emr(61, {}) + emr(60, {})
            + emr(62, { 0, 0, 99, 99 })) << QPoint(50, 50) << QColor(Qt::red);
        QTest::newRow("emf clip path")
            << emf(emr(59, {}) + emfRect(0, 0, 50, 50) + emr(60, {}) + emr(67, { 5 }) + square)
            << QPoint(75, 75) << QColor(Qt::white);
        // Qt makes no region of a polygon over 100,000 rows tall.
        const QByteArray tallClip = emr(59, {})
            + emr(3, { 0, 0, 99, 99, 3, 0, -150000, 100, 150000, 0, 150000 }) + emr(60, {})
            + emr(67, { 5 }) + square;
        QTest::newRow("emf clip path of 300,000 rows: inside drawn")
            << emf(tallClip) << QPoint(25, 50) << QColor(Qt::red);
        QTest::newRow("emf clip path of 300,000 rows: outside its slant white")
            << emf(tallClip) << QPoint(75, 50) << QColor(Qt::white);
        // Qt takes minutes over fills reaching millions of pixels past the picture.
        const QByteArray farFill
            = emfBrush(red) + emr(3, { 0, 0, 99, 99, 3, 0, -3000000, 100, 1000000, 0, 1000000 });
        QTest::newRow("emf fill of 4,000,000 rows: inside drawn")
            << emf(farFill) << QPoint(65, 50) << QColor(Qt::red);
        QTest::newRow("emf fill of 4,000,000 rows: outside its slant white")
            << emf(farFill) << QPoint(85, 50) << QColor(Qt::white);
        QTest::newRow("emf stock black brush")
            << emf(emr(37, { 0x80000004 }) + emfRect(0, 0, 100, 100)) << QPoint(50, 50)
            << QColor(Qt::black);
        QTest::newRow("emf deleted object not selected") << emf(
            emr(39, { 1, 0, red, 0 }) + emr(40, { 1 }) + emr(37, { 1 }) + emfRect(0, 0, 100, 100))
                                                         << QPoint(50, 50) << QColor(Qt::white);

        const QByteArray wmfSquare = wmfBrush(blue) + wmr(0x041B, { 100, 100, 0, 0 });
        QTest::newRow("wmf rectangle") << wmf(wmfSquare) << QPoint(50, 50) << QColor(Qt::blue);
        QTest::newRow("wmf window origin moves the picture")
            << wmf(wmr(0x020B, { 50, 50 }) + wmfBrush(blue) + wmr(0x041B, { 100, 100, 50, 50 }))
            << QPoint(25, 25) << QColor(Qt::blue);
        QTest::newRow("wmf window extent scales")
            << wmf(wmr(0x020C, { 200, 200 }) + wmfSquare) << QPoint(75, 75) << QColor(Qt::white);
        QTest::newRow("wmf clip rect") << wmf(wmr(0x0416, { 100, 50, 0, 0 }) + wmfSquare)
                                       << QPoint(75, 50) << QColor(Qt::white);
        QTest::newRow("wmf restore dc") << wmf(
            wmr(0x001E, {}) + wmr(0x0416, { 10, 10, 0, 0 }) + wmr(0x0127, { 0xFFFF }) + wmfSquare)
                                        << QPoint(50, 50) << QColor(Qt::blue);
        QTest::newRow("wmf polygon")
            << wmf(wmfBrush(blue) + wmr(0x0324, { 3, 0, 0, 100, 0, 0, 100 })) << QPoint(20, 20)
            << QColor(Qt::blue);
        QTest::newRow("wmf polygon: other half empty")
            << wmf(wmfBrush(blue) + wmr(0x0324, { 3, 0, 0, 100, 0, 0, 100 })) << QPoint(80, 80)
            << QColor(Qt::white);
        QTest::newRow("wmf deleted slot taken by the next object") << wmf(
            wmr(0x02FC, { 0, 0x00FF, 0, 0 }) + wmr(0x01F0, { 0 }) + wmr(0x02FC, { 0, 0, 0xFF, 0 })
            + wmr(0x012D, { 0 }) + wmr(0x041B, { 100, 100, 0, 0 })) << QPoint(50, 50)
                                                                   << QColor(Qt::blue);
    }

    void drawsRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(QPoint, at);
        QFETCH(QColor, color);
        const QImage image = play(file);
        QVERIFY2(near(image.pixel(at), color.rgb()),
            qPrintable(QColor(image.pixel(at)).name() + QLatin1String(" for ") + color.name()));
    }

    // The frame fills the picture at any size asked for, unevenly too.
    void fillsTheSizeAskedFor()
    {
        const QImage image = play(emf(emfBrush(red) + emfRect(50, 0, 100, 100)), QSize(40, 300));
        QCOMPARE(image.size(), QSize(40, 300));
        QCOMPARE(QColor(image.pixel(10, 150)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(30, 150)), QColor(Qt::red));
    }

    // A horizontal hatch: a line in the brush colour every 8 pixels, background between.
    void drawsHatches_data()
    {
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<QColor>("between");
        QTest::newRow("transparent background") << false << QColor(Qt::white);
        QTest::newRow("opaque background, green") << true << QColor(Qt::green);
    }

    void drawsHatches()
    {
        QFETCH(bool, opaque);
        QFETCH(QColor, between);
        const QByteArray file
            = emf(emr(18, { opaque ? 2 : 1 }) + emr(25, { 0x00FF00 }) + emr(39, { 1, 2, blue, 0 })
                + emr(37, { 1 }) + emr(37, { 0x80000008 }) + emfRect(0, 0, 100, 100));
        const QImage image = play(file);
        int lines = 0;
        for (int y = 20; y < 36; ++y) {
            const QColor c(image.pixel(50, y));
            if (c == QColor(Qt::blue))
                ++lines;
            else
                QCOMPARE(c, between);
        }
        QCOMPARE(lines, 2);
    }

    // ExtTextOut's advances place each character: two bars 60 pixels apart, nothing between.
    void placesTextByAdvances()
    {
        const QByteArray file = emf(emfFont(-40) + emfBars());
        const QImage image = play(file);
        QVERIFY(inked(image, QRect(5, 20, 20, 35)));
        QVERIFY(!inked(image, QRect(30, 0, 30, 100)));
        QVERIFY(inked(image, QRect(65, 20, 20, 35)));
    }

    void decodesText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("text");
        QTest::newRow("western") << QByteArray("caf\xe9") << 0 << "Arial" << QStringLiteral("café");
        QTest::newRow("cyrillic") << QByteArray("\xc0") << 204 << "Arial" << QStringLiteral("А");
        QTest::newRow("shift-jis")
            << QByteArray("\x82\xa0") << 128 << "MS Mincho" << QStringLiteral("あ");
        QTest::newRow("gbk") << QByteArray("\xd6\xd0") << 134 << "SimSun" << QStringLiteral("中");
        QTest::newRow("symbol font greek")
            << QByteArray("ab") << 2 << "Symbol" << QStringLiteral("αβ");
        QTest::newRow("symbol font sum")
            << QByteArray("\xe5") << 2 << "Symbol" << QStringLiteral("∑");
        QTest::newRow("wingdings bullet")
            << QByteArray("l") << 2 << "Wingdings" << QStringLiteral("●");
    }

    void decodesText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, charset);
        QFETCH(QString, face);
        QFETCH(QString, text);
        metafile_helper::GdiFont font;
        font.charset = charset;
        font.face = face;
        QCOMPARE(metafile_helper::decodeText(
                     std::string_view(bytes.constData(), std::size_t(bytes.size())), font),
            text);
        // The same characters in a wide string, as an EMF holds them (symbol fonts at U+F0xx).
        if (face == QLatin1String("Symbol")) {
            QByteArray wide;
            for (const char c : bytes)
                put16(wide, 0xF000 | static_cast<unsigned char>(c));
            QCOMPARE(metafile_helper::wideText(
                         std::string_view(wide.constData(), std::size_t(wide.size())), font),
                text);
        }
    }

    // Qt's painter reads an indexed picture's colour table by each pixel's index unchecked
    // (on its paint threads too): a bitmap reaches it in 32 bits, an index past a short table
    // black.
    void decodesBitmapsInTrueColour_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("pixels");
        QTest::newRow("1-bit") << 1 << QByteArray::fromHex("40000000");
        QTest::newRow("4-bit") << 4 << QByteArray::fromHex("0c000000");
        QTest::newRow("8-bit") << 8 << QByteArray::fromHex("00c80000");
    }

    void decodesBitmapsInTrueColour()
    {
        QFETCH(int, bits);
        QFETCH(QByteArray, pixels);
        // Two pixels across, one colour in the table: red for index 0.
        QByteArray info = dwords({ 40, 2, 1 });
        put16(info, 1);
        put16(info, bits);
        info += dwords({ 0, 0, 0, 0, 1, 0, 0x00FF0000 });
        metafile_helper::DibBudget budget(16);
        const auto image = metafile_helper::decodeDib(
            std::string_view(info.constData(), std::size_t(info.size())),
            std::string_view(pixels.constData(), std::size_t(pixels.size())), budget);
        QVERIFY(image);
        QCOMPARE(image->depth(), 32);
        QCOMPARE(image->colorCount(), 0);
        QCOMPARE(QColor(image->pixel(0, 0)), QColor(Qt::red));
        QCOMPARE(QColor(image->pixel(1, 0)), QColor(Qt::black));
    }

    // libemf2svg reads where the sizes in comments send it, past the file where they lie:
    // such files are refused before it sees them (files the player leaves go to it: records
    // past the end, EMF+ alone).
    void refusesLyingCommentsBeforeTheConverter_data()
    {
        QTest::addColumn<QByteArray>("comment");
        QTest::newRow("data past its record") << emr(70, { -65536, 0x2B464D45, 0x00014001, 12, 0 });
        QTest::newRow("EMF+ record past its comment")
            << emr(70, { 16, 0x2B464D45, 0x00014001, 400, 0 });
        QTest::newRow("EMF+ data past its record")
            << emr(70, { 16, 0x2B464D45, 0x00014001, 12, 4 });
        QTest::newRow("no room for its data size") << emr(70, {});
    }

    void refusesLyingCommentsBeforeTheConverter()
    {
        QFETCH(QByteArray, comment);
        const QByteArray file = emf(comment + emfRect(0, 0, 10, 10));
        try {
            metafile_helper::convertEmf(
                std::string_view(file.constData(), std::size_t(file.size())));
            QFAIL("converted");
        } catch (const std::runtime_error& e) {
            QCOMPARE(e.what(), "a comment record of the file lies about its size");
        }
    }

    // What goes to the converters instead: files the player cannot play.
    void tellsPlayableFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("playable");
        QTest::newRow("emf") << emf(emfRect(0, 0, 10, 10)) << true;
        QTest::newRow("emf+ only") << emf(emr(70, { 16, 0x2B464D45, 0x00014001, 12 })) << false;
        QTest::newRow("dual emf+ and gdi")
            << emf(emr(70, { 16, 0x2B464D45, 0x00014001, 12 }) + emfRect(0, 0, 10, 10)) << true;
        QByteArray pastEnd = emf(emfRect(0, 0, 10, 10));
        qToLittleEndian(quint32(4000), pastEnd.data() + 108 + 4);
        QTest::newRow("emf record past the end") << pastEnd << false;
        QTest::newRow("emf cut short before its end record")
            << emf(emfRect(0, 0, 10, 10)).chopped(20) << false;
        const QByteArray placeable = wmf(wmfBrush(blue) + wmr(0x041B, { 10, 10, 0, 0 }));
        QTest::newRow("placeable wmf") << placeable << true;
        QTest::newRow("wmf without a window") << placeable.mid(22) << false;
        QTest::newRow("wmf setting its window")
            << wmf(wmr(0x020C, { 100, 100 }) + wmr(0x041B, { 10, 10, 0, 0 })).mid(22) << true;
        QTest::newRow("no metafile") << QByteArray("GIF89a") << false;
    }

    void tellsPlayableFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, playable);
        QCOMPARE(
            metafile_helper::playable(std::string_view(file.constData(), std::size_t(file.size()))),
            playable);
    }

    // Records whose sizes or counts lie: refused when the file's structure breaks, skipped
    // (drawing nothing) when only the record's inside does.
    void boundsRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("refused");

        QByteArray pastEnd = emf(emfBrush(red) + emfRect(0, 0, 100, 100));
        qToLittleEndian(quint32(4000), pastEnd.data() + 108 + 4);
        QTest::newRow("emf record past the file's end") << pastEnd << true;
        QByteArray oddSize = emf(emfRect(0, 0, 100, 100));
        qToLittleEndian(quint32(6), oddSize.data() + 108 + 4);
        QTest::newRow("emf record of 6 bytes") << oddSize << true;
        QTest::newRow("emf polygon counting more points than it holds")
            << emf(emfBrush(red) + emr(3, { 0, 0, 99, 99, 0x40000000, 0, 0, 100, 0 })) << false;
        QTest::newRow("emf polypolygon counts disagreeing") << emf(
            emfBrush(red) + emr(8, { 0, 0, 99, 99, 2, 3, 0xFFFFFFFF, 4, 0, 0, 100, 0, 0, 100 }))
                                                            << false;
        QTest::newRow("emf text offset past the record")
            << emf(emr(84, { 0, 0, 99, 99, 1, 0, 0, 10, 20, 5, 9999, 0, 0, 0, 0, 0, 0 })) << false;
        QTest::newRow("emf bitmap over the budget") << emf(emr(81,
            { 0, 0, 99, 99, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 100, 100 },
            dwords({ 40, 1 << 16, 1 << 16, 0x00180001, 0, 0, 0, 0, 0, 0 }) + QByteArray(16, '\0')))
                                                    << false;
        QTest::newRow("emf text two billion units high")
            << emf(emfFont(-2'000'000'000) + emfBars()) << false;
        QTest::newRow("emf restoring more than saved")
            << emf(emr(34, { -5 }) + emr(34, { 7 })) << false;
        QTest::newRow("emf selecting an object past the table") << emf(emr(37, { 70000 })) << false;
        QByteArray wmfPast = wmf(wmfBrush(blue));
        qToLittleEndian(quint32(0x7FFFFFFF), wmfPast.data() + 22 + 18);
        QTest::newRow("wmf record past the file's end") << wmfPast << true;
        QTest::newRow("wmf polygon counting more points than it holds")
            << wmf(wmfBrush(blue) + wmr(0x0324, { 0x7FFF, 0, 0 })) << false;
        QTest::newRow("wmf polypolygon counts over the record")
            << wmf(wmfBrush(blue) + wmr(0x0538, { 2, 0x7FFF, 3, 0, 0 })) << false;
        QTest::newRow("wmf region scans over the record")
            << wmf(wmr(0x06FF, { 0, 0, 0, 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 4, 0, 10 })) << false;
    }

    void boundsRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, refused);
        bool threw = false;
        QImage image;
        try {
            image = play(file);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        QCOMPARE(threw, refused);
        if (!refused)
            QCOMPARE(QColor(image.pixel(20, 20)), QColor(Qt::white));
    }
};

QTEST_MAIN(TestMetafilePlayer)
#include "tst_metafile_player.moc"
