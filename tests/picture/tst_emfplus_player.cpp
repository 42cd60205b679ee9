// SPDX-License-Identifier: GPL-2.0-or-later
// The EMF+ records of EMF files written by the test, played by the metafile player: what
// each draws, told by the colours of chosen pixels, and how it copes with records and
// objects that lie about their sizes.
#include "app/picture/metafile_helper/metafile_player.h"
#include "tests/picture/metafile_bytes.h"

#include <QBuffer>
#include <QTest>
#include <QtEndian>
#include <bit>

namespace {

using namespace metafile_bytes;

// A float's bits, for dwords().
qint64 f(float value)
{
    // Going through quint32 keeps a negative value's sign bit as bit 31 of a positive qint64, so
    // it is not extended into the upper half. 1.0F gives 0x3F800000.
    return std::bit_cast<quint32>(value);
}

// Packs the values four bytes each with no count in front. Records that need a count give it in
// the dwords() placed before this.
QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    for (const float v : values)
        put32(out, f(v));
    return out;
}

// One EMF+ record.
QByteArray plus(quint16 type, quint16 flags, const QByteArray& data = {})
{
    QByteArray out;
    put16(out, type);
    put16(out, flags);
    // The record's size covers its own twelve bytes of type, flags and two sizes, and the next
    // word covers the data alone: four bytes of data give 16, then 4. Nothing is padded here, so
    // callers bring data whose length is a multiple of four.
    put32(out, 12 + data.size());
    put32(out, data.size());
    return out + data;
}

// EMF+ records in one comment.
QByteArray comment(const QByteArray& records)
{
    // The leading count takes in the four bytes of the word after it as well as the records, but
    // not itself.
    return emr(70, { 4 + records.size(), 0x2B464D45 }, records);
}

// The lowest flag bit marks the file as dual, which reverses what is played: the GDI records are
// drawn and the EMF+ ones left out, as the last rows of drawsRecords_data() expect.
QByteArray plusHeader(bool dual = false)
{
    return plus(0x4001, dual ? 1 : 0, dwords({ 0xDBC01002, 1, 96, 96 }));
}

// An EMF (a frame of 100 x 100 pixels) of `records` after an EMF+ header of their own.
QByteArray plusEmf(const QByteArray& records, bool dual = false)
{
    // `records` are whole EMF records here, so a caller can put GDI records between comments. Bare
    // EMF+ records have to go through comment() first.
    return metafile_bytes::emf(comment(plusHeader(dual)) + records);
}

// EMF+-only files drawing in one comment.
QByteArray plusFile(const QByteArray& records)
{
    // Takes bare EMF+ records and closes them with an empty 0x4002 record inside the same comment.
    // The header stays in a comment of its own, so each file also has the player carry on from one
    // comment to the next.
    return plusEmf(comment(records + plus(0x4002, 0)));
}

// Alpha is in the top byte, then red, green and blue. GDI colours run the other way, which is why
// the brush in gdiRect below writes red as 0x0000FF.
constexpr qint64 red = 0xFFFF0000, blue = 0xFF0000FF, green = 0xFF00FF00;

// Objects, each in the table at `id`.
QByteArray object(int type, int id, const QByteArray& data)
{
    // The flags hold the type in the high byte and the id in the low one: type 5 at id 6 is
    // 0x0506. Rows that continue an object write the same value with the top bit set, 0x8506.
    return plus(0x4008, quint16(type << 8 | id), data);
}
// A fill uses this brush when its flag 0x8000 is clear, since the first word of its data is then a
// brush id instead of a colour.
QByteArray solidBrush(int id, qint64 color)
{
    return object(1, id, dwords({ 0xDBC01002, 0, color }));
}
// The pen ends in a complete brush of its own. The third word tells which optional fields stand
// between the width and that brush: here none, while rows below set 0x20 for a dash word or 1 for
// a transform of six floats, and so spell the pen out by hand.
QByteArray pen(int id, float width, qint64 color)
{
    return object(2, id, dwords({ 0xDBC01002, 0, 0, 2, f(width), 0xDBC01002, 0, color }));
}
// A path of `points` with their types (0 start, 1 line, 0x81 line closing the figure).
QByteArray path(
    int id, const QByteArray& points, qint64 count, const QByteArray& types, qint64 flags = 0)
{
    // Types take one byte a point and the object must end on a multiple of four, so three types
    // get one zero byte. The count in front keeps that byte from being taken for a fourth point.
    QByteArray padded = types;
    while (padded.size() % 4 != 0)
        padded.append('\0');
    // The count is passed in because the length of `types` does not always give it: with flag
    // 0x1000 the types are runs, and four bytes can describe three points.
    return object(3, id, dwords({ 0xDBC01002, count, flags }) + points + padded);
}

// Flag 0x8000 puts the colour in the record, so no brush object is needed. Many rows use this as a
// probe: they change a transform or the clip, then look where a plain rectangle lands.
QByteArray fillRect(float x, float y, float w, float h, qint64 color = red)
{
    return plus(0x400A, 0x8000, dwords({ color, 1 }) + floats({ x, y, w, h }));
}

// A 2 x 2 ARGB bitmap: red and green on top, blue and white below.
QByteArray bitmap2x2()
{
    // Seven words of header come before four pixels, 44 bytes in all. The 8 is the length of a
    // row, two pixels of four bytes, and rows run from the top down.
    return dwords({ 0xDBC01002, 1, 2, 2, 8, 0x0026200A, 0, red, green, blue, 0xFFFFFFFF });
}

// The buffer writes straight into `bytes`, which is declared first so that it outlives the buffer.
// It has to be open for writing before the image is saved to it.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// QTest runs a slot once for each row of the slot with the same name and _data at its end, so the
// two must agree on column names and types. drawsHatches() has no table, because it compares
// measurements of two pictures with each other.
class TestEmfPlusPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row checks one pixel of one file. Many files appear twice, with a point inside the
    // shape and one outside it, so that a player painting too much fails as surely as one painting
    // nothing. Objects such as `region`, `clip` and `drawImage` are built once and shared by later
    // rows.
    void drawsRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("color");
        const QColor r = Qt::red, w = Qt::white, b = Qt::blue;

        QTest::newRow("fill rect, colour in the record")
            << plusFile(fillRect(10, 10, 40, 40)) << QPoint(30, 30) << r;
        QTest::newRow("fill rect: outside it white")
            << plusFile(fillRect(10, 10, 40, 40)) << QPoint(60, 60) << w;
        // The flags lack 0x8000, so the first word, 3, picks the brush stored just before. Blue
        // tells it from the red used for colours given in records.
        QTest::newRow("fill rect, brush object") << plusFile(
            solidBrush(3, blue) + plus(0x400A, 0, dwords({ 3, 1 }) + floats({ 0, 0, 100, 100 })))
                                                 << QPoint(50, 50) << b;
        // Flag 0x4000 makes each coordinate 16 bits, so the rectangle takes eight bytes instead of
        // sixteen. It covers x from 50 to 100 over the whole height, which puts (75, 50) inside
        // and (25, 50) outside.
        QByteArray small = dwords({ red, 1 });
        for (const int v : { 50, 0, 50, 100 })
            put16(small, v);
        QTest::newRow("fill rect, 16-bit")
            << plusFile(plus(0x400A, 0xC000, small)) << QPoint(75, 50) << r;
        QTest::newRow("fill rect, 16-bit: left of it")
            << plusFile(plus(0x400A, 0xC000, small)) << QPoint(25, 50) << w;
        // A triangle in relative points: (0,0), then +(100,0) in 15 bits, then +(-100,100).
        const QByteArray relative = dwords({ red, 3 })
            + QByteArray::fromHex("0000"
                                  "8064 00"
                                  "ff9c 8064")
            + QByteArray(3, '\0');
        // Flag 0x0800 selects relative points. A byte with its top bit clear is a value by itself;
        // with it set, two bytes hold 15 bits, so 8064 is 100 and ff9c is 0x7F9C, or -100. The
        // nine bytes are padded to twelve. The corners come to (0,0), (100,0) and (0,100), so (20,
        // 20) is inside and (80, 80) beyond the slanted side.
        QTest::newRow("fill polygon, relative points")
            << plusFile(plus(0x400C, 0x8800, relative)) << QPoint(20, 20) << r;
        QTest::newRow("fill polygon, relative: the other half")
            << plusFile(plus(0x400C, 0x8800, relative)) << QPoint(80, 80) << w;
        // The corner point is about 64 pixels from the centre and the radius is 50, so filling the
        // bounding box instead would show here.
        QTest::newRow("fill ellipse leaves corners")
            << plusFile(plus(0x400E, 0x8000, dwords({ red }) + floats({ 0, 0, 100, 100 })))
            << QPoint(5, 5) << w;
        // Angles go clockwise from three o'clock.
        const QByteArray pie
            = plus(0x4010, 0x8000, dwords({ red }) + floats({ 0, 90, 0, 0, 100, 100 }));
        // The first two floats are the start and the sweep, 0 and 90 degrees. As y grows
        // downwards, a clockwise quarter from three o'clock is the lower right one.
        QTest::newRow("fill pie: lower right quarter") << plusFile(pie) << QPoint(70, 70) << r;
        QTest::newRow("fill pie: upper right empty") << plusFile(pie) << QPoint(70, 30) << w;
        // Drawing records carry the pen's id in the low byte of their flags, where fills name
        // their brush in the data. A width of 10 about y = 50 reaches from 45 to 55, so y = 53 is
        // missed if the width is ignored.
        QTest::newRow("draw lines with a wide pen") << plusFile(
            pen(1, 10, blue) + plus(0x400D, 1, dwords({ 2 }) + floats({ 0, 50, 100, 50 })))
                                                    << QPoint(50, 53) << b;
        // Shapes reaching millions of pixels past the picture, cut to it before drawing.
        QTest::newRow("far-reaching polygon") << plusFile(
            plus(0x400C, 0x8000, dwords({ red, 3 }) + floats({ 0, 0, 1e7F, 0, 0, 100 })))
                                              << QPoint(50, 50) << r;
        // The top side lies at y = 10, so y = 5 must stay white: cutting the shape to the picture
        // may not move the sides that are visible.
        QTest::newRow("far-reaching polygon: outside it") << plusFile(
            plus(0x400C, 0x8000, dwords({ red, 3 }) + floats({ 0, 10, 1e7F, 10, 0, 100 })))
                                                          << QPoint(50, 5) << w;
        QTest::newRow("far-reaching dashed line") << plusFile(
            object(2, 1, dwords({ 0xDBC01002, 0, 0x20, 2, f(4), 1, 0xDBC01002, 0, blue }))
            + plus(0x400D, 1, dwords({ 3 }) + floats({ -1e7F, 50, 1e7F, 50, 50, 1e7F })))
                                                  << QPoint(50, 50) << b;
        // The line comes in from the left at y = 20 and turns down at x = 70. The point is on the
        // second leg, which is lost if cutting the first one ends the line.
        QTest::newRow("far-reaching line: its turn") << plusFile(pen(1, 4, blue)
            + plus(0x400D, 1, dwords({ 3 }) + floats({ -1e7F, 20, 70, 20, 70, 1e7F })))
                                                     << QPoint(70, 60) << b;
        // The first leg stops at x = 70 and the second starts at y = 20, so neither covers (71,
        // 18), outside the turn. Only the join fills it, and that needs both legs to be still one
        // line after the cut.
        QTest::newRow("far-reaching line: its corner joined") << plusFile(pen(1, 4, blue)
            + plus(0x400D, 1, dwords({ 3 }) + floats({ -1e7F, 20, 70, 20, 70, 1e7F })))
                                                              << QPoint(71, 18) << b;
        // The pen's transform scaling it four times over: sixteen pixels wide.
        QTest::newRow("pen widened by its transform")
            << plusFile(object(2, 1,
                            dwords({ 0xDBC01002, 0, 1, 2, f(4) }) + floats({ 4, 0, 0, 4, 0, 0 })
                                + dwords({ 0xDBC01002, 0, blue }))
                   + plus(0x400D, 1, dwords({ 2 }) + floats({ 0, 50, 100, 50 })))
            << QPoint(50, 57) << b;
        QTest::newRow("draw rects: the inside stays") << plusFile(
            pen(1, 4, blue) + plus(0x400B, 1, dwords({ 1 }) + floats({ 10, 10, 80, 80 })))
                                                      << QPoint(50, 50) << w;
        QTest::newRow("path object filled")
            << plusFile(path(2, floats({ 0, 0, 100, 0, 0, 100 }), 3, QByteArray::fromHex("000181"))
                   + plus(0x4014, 0x8002, dwords({ red })))
            << QPoint(20, 20) << r;
        // Each pair of bytes is a run: one start point, then two line points, the count being in
        // the low bits of 0x42. None of them closes the figure, so the fill has to close it.
        QTest::newRow("path object, run-length types")
            << plusFile(path(2, floats({ 0, 0, 100, 0, 0, 100 }), 3,
                            QByteArray::fromHex("0100"
                                                "4201"),
                            0x1000)
                   + plus(0x4014, 0x8002, dwords({ red })))
            << QPoint(20, 20) << r;
        // The ids trade places compared with drawing lines: the flags name the path, 2, and the
        // data the pen, 1.
        QTest::newRow("path object stroked by a pen") << plusFile(pen(1, 6, blue)
            + path(2, floats({ 0, 50, 100, 50 }), 2, QByteArray::fromHex("0001"))
            + plus(0x4015, 2, dwords({ 1 }))) << QPoint(50, 51)
                                                      << b;
        // A union of two rectangles.
        const QByteArray region = object(4, 5,
            dwords({ 0xDBC01002, 2, 2, 0x10000000 }) + floats({ 0, 0, 30, 30 })
                + dwords({ 0x10000000 }) + floats({ 70, 70, 30, 30 }));
        // The region is a tree with the parent first: the union, then its two rectangles. (85, 85)
        // is only in the second one, and (50, 50) lies in the gap that a common bounding box would
        // fill.
        QTest::newRow("region: union, second part")
            << plusFile(region + plus(0x4013, 0x8005, dwords({ red }))) << QPoint(85, 85) << r;
        QTest::newRow("region: union, between its parts")
            << plusFile(region + plus(0x4013, 0x8005, dwords({ red }))) << QPoint(50, 50) << w;

        QTest::newRow("translate")
            << plusFile(plus(0x402D, 0, floats({ 50, 0 })) + fillRect(0, 0, 40, 40))
            << QPoint(70, 20) << r;
        // Scale by 2 then translate by 10: prepended, the translation is scaled too.
        const QByteArray scaled = plus(0x402E, 0, floats({ 2, 2 }));
        // Prepended, the shift applies before the scale: x from 0 to 10 becomes 10 to 20, then 20
        // to 40, which takes in 35. With flag 0x2000 it applies last, giving 10 to 30, so the next
        // row finds white at the same point.
        QTest::newRow("translate prepended")
            << plusFile(scaled + plus(0x402D, 0, floats({ 10, 0 })) + fillRect(0, 0, 10, 10))
            << QPoint(35, 10) << r;
        QTest::newRow("translate appended")
            << plusFile(scaled + plus(0x402D, 0x2000, floats({ 10, 0 })) + fillRect(0, 0, 10, 10))
            << QPoint(35, 10) << w;
        // The turn takes (x, y) to (-y, x), and the shift then gives (100 - y, x). The tall
        // rectangle becomes a band over the whole width, 30 pixels high. Without the turn it would
        // start at x = 100, outside the picture.
        QTest::newRow("rotate a quarter turn") << plusFile(plus(0x402D, 0, floats({ 100, 0 }))
            + plus(0x402F, 0, floats({ 90 })) + fillRect(0, 0, 30, 100))
                                               << QPoint(50, 15) << r;
        QTest::newRow("set then reset world transform") << plusFile(
            plus(0x402A, 0, floats({ 1, 0, 0, 1, 60, 0 })) + plus(0x402B, 0)
            + fillRect(0, 0, 40, 40)) << QPoint(20, 20) << r;
        // At 96 pixels to the inch, half an inch ends at 48. The points at 44 and 52 in this row
        // and the next sit on either side of that edge.
        QTest::newRow("page transform in inches")
            << plusFile(plus(0x4030, 4, floats({ 1 })) + fillRect(0, 0, 0.5F, 0.5F))
            << QPoint(44, 44) << r;
        QTest::newRow("page transform in inches: past half an inch")
            << plusFile(plus(0x4030, 4, floats({ 1 })) + fillRect(0, 0, 0.5F, 0.5F))
            << QPoint(52, 52) << w;
        // The 7 is the number by which the restore finds its save. Without the restore the
        // rectangle would start at x = 60.
        QTest::newRow("restore goes back to the saved transform")
            << plusFile(plus(0x4025, 0, dwords({ 7 })) + plus(0x402D, 0, floats({ 60, 0 }))
                   + plus(0x4026, 0, dwords({ 7 })) + fillRect(0, 0, 40, 40))
            << QPoint(20, 20) << r;
        // A container mapping its 10 x 10 pixels onto the picture's right half.
        const QByteArray container
            = plus(0x4027, 2, floats({ 50, 0, 50, 100, 0, 0, 10, 10 }) + dwords({ 1 }));
        // The first four floats are the target and the next four the source, so x is scaled by 5
        // and y by 10, and the small square covers x from 50 to 100. The last word is the number
        // that the end record names.
        QTest::newRow("container places its drawing")
            << plusFile(container + fillRect(0, 0, 10, 10)) << QPoint(75, 50) << r;
        QTest::newRow("container: left of it empty")
            << plusFile(container + fillRect(0, 0, 10, 10)) << QPoint(25, 50) << w;
        QTest::newRow("end container undoes it")
            << plusFile(container + plus(0x4029, 0, dwords({ 1 })) + fillRect(0, 0, 10, 10))
            << QPoint(75, 50) << w;

        const QByteArray clip = plus(0x4032, 0, floats({ 0, 0, 50, 100 }));
        QTest::newRow("clip rect: outside")
            << plusFile(clip + fillRect(0, 0, 100, 100)) << QPoint(75, 50) << w;
        QTest::newRow("clip rect: inside")
            << plusFile(clip + fillRect(0, 0, 100, 100)) << QPoint(25, 50) << r;
        // Flags 0x0400 take the rectangle out of the clip, where 0 in `clip` puts the rectangle in
        // its place and 0x0100 further down intersects.
        QTest::newRow("clip rect excluded")
            << plusFile(plus(0x4032, 0x0400, floats({ 40, 40, 20, 20 })) + fillRect(0, 0, 100, 100))
            << QPoint(50, 50) << w;
        QTest::newRow("clip reset")
            << plusFile(clip + plus(0x4031, 0) + fillRect(0, 0, 100, 100)) << QPoint(75, 50) << r;
        // The clip moves from x 0 to 50 over to 50 to 100, so a point that was inside it is now
        // outside.
        QTest::newRow("clip offset")
            << plusFile(clip + plus(0x4035, 0, floats({ 50, 0 })) + fillRect(0, 0, 100, 100))
            << QPoint(25, 50) << w;
        // The path is the upper half and the clip the left half. The point is in the clip but not
        // in the path, so both must hold for it to be painted. The flags 0x0102 join the way of
        // combining with the path's id, 2.
        QTest::newRow("clip path intersected") << plusFile(clip
            + path(2, floats({ 0, 0, 100, 0, 100, 50, 0, 50 }), 4, QByteArray::fromHex("00010181"))
            + plus(0x4033, 0x0102) + fillRect(0, 0, 100, 100))
                                               << QPoint(25, 75) << w;
        QTest::newRow("clip region")
            << plusFile(region + plus(0x4034, 0x0005) + fillRect(0, 0, 100, 100)) << QPoint(50, 50)
            << w;

        const QByteArray gradient = object(1, 4,
            dwords({ 0xDBC01002, 4, 0, 4 }) + floats({ 0, 0, 100, 100 })
                + dwords({ red, blue, 0, 0 }));
        // The two points are one or two hundredths of the way in from the ends, so their colours
        // are very nearly the pure red and blue.
        QTest::newRow("linear gradient: left end")
            << plusFile(gradient + plus(0x400A, 0, dwords({ 4, 1 }) + floats({ 0, 0, 100, 100 })))
            << QPoint(1, 50) << r;
        QTest::newRow("linear gradient: right end")
            << plusFile(gradient + plus(0x400A, 0, dwords({ 4, 1 }) + floats({ 0, 0, 100, 100 })))
            << QPoint(98, 50) << b;

        const QByteArray image = object(5, 6, bitmap2x2());
        // Draws whatever image is at id 6, so the object record must come before it. It stretches
        // two by two pixels over the picture, and the rows look well inside a quarter, away from
        // the middle where neighbouring pixels may blend.
        const QByteArray drawImage = plus(
            0x401A, 6, dwords({ 0xFF, 2 }) + floats({ 0, 0, 2, 2 }) + floats({ 0, 0, 100, 100 }));
        QTest::newRow("bitmap: top left") << plusFile(image + drawImage) << QPoint(20, 20) << r;
        QTest::newRow("bitmap: bottom left") << plusFile(image + drawImage) << QPoint(20, 80) << b;
        // The points are where the image's top left, top right and bottom left corners go. The
        // first is at the right, so the red pixel ends up in the upper right quarter.
        QTest::newRow("bitmap by three points, mirrored") << plusFile(image
            + plus(0x401B, 6,
                dwords({ 0xFF, 2 }) + floats({ 0, 0, 2, 2 }) + dwords({ 3 })
                    + floats({ 100, 0, 0, 0, 100, 100 }))) << QPoint(80, 20)
                                                          << r;
        QImage tile(2, 2, QImage::Format_RGB32);
        tile.fill(Qt::blue);
        const QByteArray png = pngOf(tile);
        // A compressed bitmap has 1 where the plain one has 0, and the PNG follows. The outer
        // remainder keeps a length already divisible by four from gaining four more bytes: 70 gets
        // 2, 72 gets 0.
        QTest::newRow("compressed bitmap") << plusFile(
            object(5, 6,
                dwords({ 0xDBC01002, 1, 2, 2, 0, 0x0026200A, 1 }) + png
                    + QByteArray((4 - png.size() % 4) % 4, '\0'))
            + drawImage) << QPoint(50, 50) << b;
        // The same bitmap in two parts, each record giving the whole size.
        const QByteArray whole = bitmap2x2();
        // The 44 bytes are split after the fifth word, inside the bitmap's header, so neither part
        // makes a bitmap without the other.
        QTest::newRow("object continued over two records")
            << plusFile(plus(0x4008, 0x8506, dwords({ whole.size() }) + whole.left(20))
                   + plus(0x4008, 0x8506, dwords({ whole.size() }) + whole.mid(20)) + drawImage)
            << QPoint(80, 80) << w;
        // The file's bitmaps share one budget: a GDI bitmap claiming all of it leaves none.
        QByteArray claim = dwords({ 40, 65536, 1024 });
        put16(claim, 1);
        put16(claim, 24);
        claim += dwords({ 0, 0, 0, 0, 0, 0 });
        // The fixed part is eight bytes of record head and 18 words, so the bitmap header starts
        // at 80 and the pixels would start at 120. Their length is 0: the 65536 x 1024 pixels are
        // claimed without any data behind them.
        const QByteArray greedy = emr(
            81, { 0, 0, 99, 99, 0, 0, 0, 0, 1, 1, 80, 40, 120, 0, 0, 0x00CC0020, 1, 1 }, claim);
        // Built with plusEmf() because the GDI record has to stand between two comments. The
        // 0x4004 record lets it be played, and it must come first to use up the budget. The image
        // is the one that came out blue in the "compressed bitmap" row.
        QTest::newRow("compressed bitmap past the budget left out") << plusEmf(
            comment(plus(0x4004, 0)) + greedy
            + comment(object(5, 6,
                          dwords({ 0xDBC01002, 1, 2, 2, 0, 0x0026200A, 1 }) + png
                              + QByteArray((4 - png.size() % 4) % 4, '\0'))
                + drawImage)) << QPoint(50, 50) << w;
        // Metafiles drawn as images, played up to three deep.
        QByteArray nest = plusFile(fillRect(0, 0, 100, 100, blue));
        // Each turn wraps the file so far as an image in a new one, so after turn n the blue
        // rectangle is n images down. Turns 1 and 3 still show it.
        for (int level = 1; level <= 4; ++level) {
            nest = plusFile(object(5, 6, dwords({ 0xDBC01002, 2, 3, nest.size() }) + nest)
                + plus(0x401A, 6, dwords({ 0xFF, 2 }) + floats({ 0, 0, 1, 1, 0, 0, 100, 100 })));
            if (level == 1 || level == 3)
                QTest::addRow("metafile image nested %d deep", level)
                    << nest << QPoint(50, 50) << b;
        }
        // After the loop `nest` is four deep. The innermost file is then skipped and the picture
        // stays white, but the outer file is still played and not refused.
        QTest::newRow("metafile image nested past the bound") << nest << QPoint(50, 50) << w;
        QTest::newRow("clear") << plusFile(plus(0x4009, 0, dwords({ blue }))) << QPoint(50, 50)
                               << b;

        // The EMF's own drawing: left out but after a GetDC, drawn in a dual file.
        const QByteArray gdiRect = emr(39, { 1, 0, 0x0000FF, 0 }) + emr(37, { 1 })
            + emr(37, { 0x80000008 }) + emr(43, { 0, 0, 100, 100 });
        // The GDI rectangle covers the whole picture and the EMF+ one only the upper left quarter,
        // so (75, 75) tells whether the GDI records were played.
        QTest::newRow("gdi records left out")
            << plusEmf(comment(fillRect(0, 0, 50, 50, blue)) + gdiRect) << QPoint(75, 75) << w;
        QTest::newRow("gdi records after a GetDC drawn")
            << plusEmf(comment(fillRect(0, 0, 50, 50, blue) + plus(0x4004, 0)) + gdiRect)
            << QPoint(75, 75) << r;
        QTest::newRow("dual file: gdi records drawn")
            << plusEmf(comment(fillRect(0, 0, 100, 100, blue)) + gdiRect, true) << QPoint(75, 75)
            << r;
        // The GDI rectangle is kept small so that (75, 75) could only be coloured by the EMF+
        // fill, which must not happen in a dual file.
        QTest::newRow("dual file: its emf+ records left out")
            << plusEmf(comment(fillRect(0, 0, 100, 100, blue)) + emr(43, { 0, 0, 10, 10 }), true)
            << QPoint(75, 75) << w;
    }

    void drawsRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(QPoint, at);
        QFETCH(QColor, color);
        expectPixel(play(file), at, color);
    }

    // A hatch in its two colours, its lines eight output pixels apart whatever the scale,
    // starting from the rendering origin.
    void drawsHatches()
    {
        const auto blueRows = [](const QByteArray& before) {
            const QImage image = play(plusFile(before + plus(0x402E, 0, floats({ 10, 10 }))
                + object(1, 4, dwords({ 0xDBC01002, 1, 0, blue, green }))
                + plus(0x400A, 0, dwords({ 4, 1 }) + floats({ 0, 0, 10, 10 }))));
            QList<int> rows;
            // Sixteen rows are two periods of eight, so exactly two lines are seen wherever the
            // first one falls.
            for (int y = 40; y < 56; ++y) {
                // A row that is neither blue nor green is noted as a negative number. It makes the
                // list longer than two and shows in which row the odd colour was.
                if (near(image.pixel(50, y), QColor(Qt::blue).rgb()))
                    rows << y;
                else if (!near(image.pixel(50, y), QColor(Qt::green).rgb()))
                    rows << -y;
            }
            return rows;
        };
        const QList<int> rows = blueRows({});
        // A failed comparison leaves the slot, so this also guards the indexing that follows.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1] - rows[0], 8);
        const QList<int> shifted = blueRows(plus(0x401D, 0, dwords({ 0, 3 })));
        QCOMPARE(shifted.size(), 2);
        // Moving the origin down by 3 moves the lines by 3 within their period. Eight is added as
        // the first line seen may now be an earlier one: lines at 46 and 54 move to 41 and 49, and
        // (41 - 46 + 8) % 8 is 3.
        QCOMPARE((shifted[0] - rows[0] + 8) % 8, 3);
    }

    // Text in its layout box: a string of the font object's size, glyphs at their positions.
    void drawsText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QRect>("ink");
        QTest::addColumn<QRect>("blank");

        // The size, 30, is stored as a float, and the last word is the number of letters in the
        // name, so it must change if the name does.
        QByteArray font = dwords({ 0xDBC01002, f(30), 2, 1, 0, 11 });
        for (const QChar c : QStringLiteral("DejaVu Sans"))
            put16(font, c.unicode());
        // Eleven letters of two bytes make 22, so two more bring the object to a multiple of four.
        font.append(2, '\0');
        const QByteArray fontObject = object(6, 7, font);
        // After the colour come the format's id, the number of letters and the box. No format
        // object is stored under 0xFF, so this string is laid out without one.
        QByteArray string = dwords({ 0xFF000000, 0xFF, 2 }) + floats({ 50, 10, 50, 40 });
        put16(string, 'H');
        put16(string, 'H');
        QTest::newRow("string in its box") << plusFile(fontObject + plus(0x401C, 0x8007, string))
                                           << QRect(50, 10, 50, 40) << QRect(0, 0, 45, 100);
        // All the glyphs come before all the positions, a pair of floats for each: (10, 80) and
        // (60, 80).
        QByteArray glyphs = dwords({ 0xFF000000, 1, 0, 2 });
        put16(glyphs, 'H');
        put16(glyphs, 'H');
        glyphs += floats({ 10, 80, 60, 80 });
        // Letters stretched along one axis past the picture's size are left out: the
        // painter's glyph cache would hold them whole (and crashed on some).
        QByteArray tall = dwords({ 0xFF000000, 1, 0, 1 });
        put16(tall, 'H');
        // The transform takes this position to about (10, 90), inside the picture, while the
        // letter of size 30 grows to some 3000 pixels in height. It is therefore left out for its
        // size and not for its place.
        tall += floats({ 33, 0.9F }) + QByteArray(2, '\0');
        QTest::newRow("glyph stretched past the picture") << plusFile(fontObject
            + plus(0x402A, 0, floats({ 0.3F, 0, 0, 100, 0, 0 })) + plus(0x4036, 0x8007, tall))
                                                          << QRect() << QRect(0, 0, 100, 100);
        // A string wider than its box: cut at the box, unless its format says not to.
        QByteArray wide = dwords({ 0xFF000000, 5, 6 }) + floats({ 0, 10, 30, 40 });
        for (const QChar c : QStringLiteral("HHHHHH"))
            put16(wide, c.unicode());
        // The format is stored at id 5, which `wide` names in its second word. 0x1000 keeps the
        // letters on one line; the "string left uncut" row adds 0x4000, which lets them run past
        // the box.
        const QByteArray noWrap = dwords({ 0xDBC01002, 0x1000, 0, 0, 0, 0, 0 });
        QTest::newRow("string cut at its box")
            << plusFile(fontObject + object(7, 5, noWrap) + plus(0x401C, 0x8007, wide))
            << QRect(0, 10, 30, 40) << QRect(35, 0, 65, 100);
        // Ink is wanted right of the box, which ends at x = 30, and none further down, where a
        // wrapped second line would show.
        QTest::newRow("string left uncut")
            << plusFile(fontObject + object(7, 5, dwords({ 0xDBC01002, 0x5000, 0, 0, 0, 0, 0 }))
                   + plus(0x401C, 0x8007, wide))
            << QRect(35, 10, 65, 40) << QRect(0, 60, 100, 40);
        // The ink is looked for above y = 80 because the positions are on the baseline; letters
        // hung from that height would fall below the area.
        QTest::newRow("glyphs at their positions")
            << plusFile(fontObject + plus(0x4036, 0x8007, glyphs)) << QRect(10, 55, 80, 25)
            << QRect(0, 0, 100, 45);
    }

    void drawsText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QRect, ink);
        QFETCH(QRect, blank);
        const QImage image = play(file);
        // An empty `ink` means that the row expects nothing drawn at all, so only the blank area
        // is checked.
        QVERIFY(ink.isEmpty() || inked(image, ink));
        QVERIFY(!inked(image, blank));
    }

    // Records and objects that lie: refused the way a broken EMF is; an image over the
    // file's bitmap budget is left out.
    void boundsRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("refused");

        QByteArray longRecord = plus(0x4009, 0, dwords({ blue }));
        // Offset 4 is the record's size as plus() lays it out, 16 here. The row after this one
        // changes the data size at offset 8 instead, from 4 to 40, and leaves the record's size
        // right, so each of the two checks is tried by itself.
        qToLittleEndian(quint32(400), longRecord.data() + 4);
        QTest::newRow("record past its comment") << plusFile(longRecord) << true;
        QByteArray longData = plus(0x4009, 0, dwords({ blue }));
        qToLittleEndian(quint32(40), longData.data() + 8);
        QTest::newRow("data past its record") << plusFile(longData) << true;
        QTest::newRow("count past the record")
            << plusFile(plus(0x400A, 0x8000, dwords({ red, 1000 }) + floats({ 0, 0, 9, 9 })))
            << true;
        // As a signed 32-bit number this count is -16, which would pass a check for an upper bound
        // alone.
        QTest::newRow("points past the record")
            << plusFile(plus(0x400C, 0x8000, dwords({ red, 0xFFFFFFF0 }))) << true;
        // An id of 64 still fits the low byte of the flags, so nothing but the table's own bound
        // can refuse it.
        QTest::newRow("object id past the table") << plusFile(solidBrush(64, red)) << true;
        QTest::newRow("drawn with an id past the table")
            << plusFile(plus(0x400A, 0, dwords({ 99, 1 }) + floats({ 0, 0, 9, 9 }))) << true;
        QTest::newRow("object shorter than its fields")
            << plusFile(object(3, 1, dwords({ 0xDBC01002, 1000, 0 }))) << true;
        // The first word promises 268435456 bytes in total while the record brings four, and the
        // whole file is far smaller than the promise.
        QTest::newRow("continued object larger than the file")
            << plusFile(plus(0x4008, 0x8506, dwords({ 0x10000000, 0 }))) << true;
        const QByteArray whole = bitmap2x2();
        QTest::newRow("continued object's parts past its size")
            << plusFile(plus(0x4008, 0x8506, dwords({ 8 }) + whole.left(20))) << true;
        // Each save is a record of 16 bytes, so a file of some 80 kilobytes asks for 5000 stored
        // states, none of them ever restored.
        QByteArray saves;
        for (int i = 0; i < 5000; ++i)
            saves += plus(0x4025, 0, dwords({ i }));
        QTest::newRow("too many states saved") << plusFile(saves) << true;
        QTest::newRow("image placed by four points") << plusFile(object(5, 6, bitmap2x2())
            + plus(0x401B, 6,
                dwords({ 0xFF, 2 }) + floats({ 0, 0, 2, 2 }) + dwords({ 4 })
                    + floats({ 0, 0, 9, 0, 0, 9, 9, 9 })))
                                                     << true;
        // A row is 65536 x 4 = 262144 bytes, so the sizes agree with each other and only the
        // budget stands against them. The bitmap alone is left out and the file still plays, hence
        // false.
        QTest::newRow("bitmap of 65536 x 2048 pixels, past the budget")
            << plusFile(object(5, 6, dwords({ 0xDBC01002, 1, 65536, 2048, 262144, 0x0026200A, 0 }))
                   + plus(0x401A, 6, dwords({ 0xFF, 2 }) + floats({ 0, 0, 2, 2, 0, 0, 100, 100 })))
            << false;
        // An EMF+ file drawing another as an image four times, nested deeper than is played.
        QByteArray nested = plusFile(fillRect(0, 0, 100, 100, blue));
        // Each level holds the file below it once but draws it four times, so the file grows
        // slowly while the work would grow to 4 to the sixth, 4096 plays of the innermost file,
        // without a bound on depth.
        for (int level = 0; level < 6; ++level) {
            QByteArray draws = object(5, 6, dwords({ 0xDBC01002, 2, 3, nested.size() }) + nested);
            for (const float x : { 0.0F, 50.0F })
                for (const float y : { 0.0F, 50.0F })
                    draws += plus(
                        0x401A, 6, dwords({ 0xFF, 2 }) + floats({ 0, 0, 100, 100, x, y, 50, 50 }));
            nested = plusFile(draws);
        }
        // A curve's tension of 10^38 put its control points past any float (the painter
        // then took minutes): held.
        QTest::newRow("curve of an enormous tension") << plusFile(
            object(2, 1, dwords({ 0xDBC01002, 0, 0x20, 2, f(4), 1, 0xDBC01002, 0, blue }))
            + plus(
                0x4017, 1, dwords({ 0x7F000000, 4 }) + floats({ 10, 10, 90, 10, 90, 90, 10, 90 })))
                                                      << false;
        QTest::newRow("metafiles drawn inside metafiles, bounded") << nested << false;
    }

    void boundsRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, refused);
        // Only whether a picture comes back is compared. For rows that are not refused, the rest
        // of the test is that playing them ends in reasonable time.
        QCOMPARE(!playOrRefuse(file).has_value(), refused);
    }
};

// Creates the application object before any slot runs, which Qt needs for drawing text. The moc
// file is included below because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestEmfPlusPlayer)
#include "tst_emfplus_player.moc"
