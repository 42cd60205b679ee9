// SPDX-License-Identifier: GPL-2.0-or-later
// The metafile player on small WMF and EMF files written by the test: what each record draws,
// told by the colours of chosen pixels, and how it copes with records that lie about their
// sizes.
#include "app/picture/metafile_helper/dib_image.h"
#include "app/picture/metafile_helper/gdi_text.h"
#include "app/picture/metafile_helper/metafile_player.h"
#include "tests/picture/metafile_bytes.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

namespace {

using namespace metafile_bytes;

// Takes `a` by value and appends to that copy, so the caller's lists stay as they were. The WMF
// records below lean on this to put their fixed fields in front of a bitmap, a palette or the
// bytes of a comment.
Words operator+(Words a, const Words& b)
{
    // The order is the order in the record: `b` goes after `a`, so what is appended lands behind
    // the fixed fields.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One WMF record of 16-bit parameters.
QByteArray wmr(quint16 function, const Words& parameters)
{
    // A WMF record's size counts 16-bit words and includes its own head: two words of size and one
    // of function number. A record of 4 parameters therefore states 7, and wmr(0, {}), with none,
    // states 3.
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
    // The end record is added here, so callers pass only the drawing. It must be in place before
    // the header is written, since the header states the length of everything behind it.
    const QByteArray all = records + wmr(0, {});
    QByteArray out;
    // The placeable header runs from here to the second 16-bit zero below and takes 22 bytes: key
    // 4, handle 2, box 8, units to the inch 2, reserved 4, checksum 2. Tests that want a WMF
    // without it cut it off with mid(22), which holds only as long as these fields keep their
    // sizes.
    put32(out, 0x9AC6CDD7);
    for (const qint64 v : { 0, 0, 0, 100, 100, 96 })
        put16(out, v);
    put32(out, 0);
    put16(out, 0);
    // The ordinary WMF header starts here and takes 18 bytes, which it states as 9 words. The
    // first record hence lies at byte 22 + 18 = 40 of the file, an offset boundsRecords_data()
    // writes to directly.
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    // The file's size in words leaves out the placeable header: 18 bytes of ordinary header plus
    // the records, halved. With the end record alone, of 6 bytes, that is 12.
    put32(out, (18 + all.size()) / 2);
    put16(out, 8);
    put32(out, 64);
    put16(out, 0);
    return out + all;
}

// Colours as GDI stores them, red in the lowest byte and blue in the third. The colour tables and
// pixels of bitmaps run the other way, blue first, so these constants do not fit there.
constexpr qint64 red = 0x0000FF, blue = 0xFF0000;

// EMF: a solid brush of `color` as object 1, selected, and the null pen.
QByteArray emfBrush(qint64 color)
{
    // The null pen matters as much as the brush: with the default black pen a shape would get an
    // outline, and pixels near its edge could not be told by the brush colour. The helpers for
    // pens, fonts and patterns also use object 1, so two of them in one file replace each other's
    // object.
    return emr(39, { 1, 0, color, 0 }) + emr(37, { 1 }) + emr(37, { 0x80000008 });
}

QByteArray emfRect(int l, int t, int r, int b)
{
    // Unlike the WMF rectangle, whose parameters come bottom, right, top, left, the EMF one takes
    // its corners in reading order.
    return emr(43, { l, t, r, b });
}

// WMF: a solid brush of `color` (object 0) and the null pen (object 1), selected.
QByteArray wmfBrush(qint64 color)
{
    // WMF records that create objects name no index: each object takes the lowest free slot, so
    // the order here makes the brush 0 and the pen 1, and whatever a test creates next is object
    // 2. The colour is split into two words, low one first: blue, 0xFF0000, becomes 0x0000 and
    // 0x00FF.
    return wmr(0x02FC, { 0, color & 0xFFFF, color >> 16, 0 }) + wmr(0x012D, { 0 })
        + wmr(0x02FA, { 5, 0, 0, 0, 0 }) + wmr(0x012D, { 1 });
}

// A 2 x 2 bitmap, 24 bits: red and green in the top row, blue and white below.
QByteArray dib2x2()
{
    // Header and pixels take 40 + 16 = 56 bytes. The records built on this bitmap write those
    // figures into their offsets, so a change of size here has to be carried into each of them.
    QByteArray out = dwords({ 40, 2, 2 });
    put16(out, 1);
    put16(out, 24);
    out += dwords({ 0, 16, 0, 0, 0, 0 });
    // Rows are stored from the bottom up, pixels as blue, green, red, and each row of 6 bytes is
    // padded to 8. The first line is thus the bottom row, blue and white, the second the top one,
    // red and green.
    out += QByteArray::fromHex("ff0000ffffff0000"
                               "0000ff00ff000000");
    return out;
}

// A 2 x 1 bitmap, 1 bit a pixel, whose colour table holds palette indices 1 and 0: its
// left pixel is the palette's entry 1, its right one entry 0.
QByteArray paletteDib()
{
    // Takes 48 bytes: 40 of header, 4 of table and 4 of pixels. The table has 16-bit palette
    // indices in place of colours, which a reader must be told by the usage field of the record
    // that draws the bitmap.
    QByteArray out = dwords({ 40, 2, 1 });
    put16(out, 1);
    put16(out, 1);
    out += dwords({ 0, 4, 0, 0, 2, 0 });
    put16(out, 1);
    put16(out, 0);
    // The top two bits are 0 and 1. The left pixel, 0, looks up the table's first word and gets
    // palette index 1; the right pixel, 1, gets index 0. The swap shows whether the table is
    // consulted at all.
    return out + QByteArray::fromHex("40000000");
}

// A palette's entries: blue, then red.
QByteArray blueRedEntries()
{
    // Four bytes an entry: red, green, blue and flags. Entry 0 is blue and entry 1 red, so left(4)
    // gives a palette of blue alone.
    return QByteArray::fromHex("0000ff00ff000000");
}

// The 16-bit words of `bytes`, for WMF parameters.
Words words(const QByteArray& bytes)
{
    // Reads the bytes in pairs, low byte first, which put16() writes back unchanged.
    Words out;
    // An odd last byte would be dropped, so the data handed in must be of even length. The bitmaps
    // and comments built here are.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(qFromLittleEndian<quint16>(bytes.constData() + i));
    return out;
}

// A 2 x 2 mask, one bit a pixel, set at its top left pixel only.
QByteArray topLeftMask()
{
    // 56 bytes in all: 40 of header, 8 of two colours and 8 of rows padded to 4 bytes each. The
    // rows run from the bottom up, so the last value is the top row, and 0x80 sets its leftmost
    // bit.
    return dwords({ 40, 2, 2, 0x00010001, 0, 8, 0, 0, 2, 0, 0, 0xFFFFFF, 0, 0x80 });
}

// EMF MASKBLT of the 2 x 2 bitmap onto (0, 0, 2, 2), with the mask or none.
QByteArray maskBlt(qint64 rop4, bool masked)
{
    // Offsets count from the start of the record. Its 8-byte head and 30 fields take 128 bytes, so
    // the bitmap's header is at 128, its pixels at 168, the mask's header at 128 + 56 = 184 and
    // its bits at 184 + 48 = 232. Without a mask its two sizes are 0, which is what says that
    // there is none.
    const QByteArray mask = masked ? topLeftMask() : QByteArray();
    return emr(78,
        { 0, 0, 99, 99, 0, 0, 2, 2, rop4, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0, 128, 40,
            168, 16, 0, 0, 0, 184, masked ? 48 : 0, 232, masked ? 8 : 0 },
        dib2x2() + mask);
}

// EMF PLGBLT of the 2 x 2 bitmap onto the parallelogram of three corners.
QByteArray plgBlt(const std::vector<QPoint>& corners, bool masked)
{
    // Needs exactly three corners: where the bitmap's top left, top right and bottom left go. They
    // are part of the 33 fields that put the bitmap at 8 + 132 = 140, so another number of corners
    // would shift the data away from the offsets written below.
    const QByteArray mask = masked ? topLeftMask() : QByteArray();
    Words fields { 0, 0, 99, 99 };
    for (const QPoint p : corners)
        fields = fields + Words { p.x(), p.y() };
    // The offsets follow from the sizes: 140 + 40 = 180 for the pixels, 140 + 56 = 196 for the
    // mask and 196 + 48 = 244 for its bits.
    fields = fields
        + Words { 0, 0, 2, 2, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0, 140, 40, 180, 16, 0, 0, 0,
              196, masked ? 48 : 0, 244, masked ? 8 : 0 };
    return emr(79, fields, dib2x2() + mask);
}

QByteArray stretchDibits(int x, int y, int w, int h)
{
    // The size drawn to comes last in the record, after the raster operation, while the place
    // comes first. A negative height draws upwards from `y` and so turns the bitmap over. The
    // bitmap starts at 80, behind the record's head and 18 fields, and its pixels at 120.
    const QByteArray bitmap = dib2x2();
    return emr(
        81, { 0, 0, 99, 99, x, y, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, w, h }, bitmap);
}

// EMF: a font (object 1) of `height` logical units, selected.
QByteArray emfFont(qint64 height, const QString& face = QStringLiteral("DejaVu Sans"))
{
    // A negative height asks for the height of the characters themselves, a positive one for that
    // of the whole line cell. The tests that compare with QFont::setPixelSize() or expect ink in
    // narrow boxes pass negative ones.
    QByteArray font = dwords({ 1, height, 0, 0, 0, 400, 0, 0 });
    for (const QChar c : face)
        put16(font, c.unicode());
    // The face name has a fixed field of 32 UTF-16 units, 64 bytes, filled up with zeros. "DejaVu
    // Sans" takes 22 of them and is followed by 42. A name of 31 characters is the longest that
    // still leaves a terminating zero.
    font.append(64 - 2 * face.size(), '\0');
    return emr(82, {}, font) + emr(37, { 1 });
}

// EMF: two bars ("||") from (10, 20), top aligned, the second 60 units on.
QByteArray emfBars()
{
    // The string starts at 76, behind the head and 17 fields, and its two characters end at 80,
    // where the advances start. The first advance, 60, puts the second bar at 10 + 60 = 70.
    QByteArray text = dwords({ 0, 0, 99, 99, 1, 0, 0, 10, 20, 2, 76, 0, 0, 0, 0, 0, 80 });
    put16(text, '|');
    put16(text, '|');
    text += dwords({ 60, 0 });
    return emr(84, {}, text);
}

// An EMF comment record of `data`, padded to whole words.
QByteArray emfComment(QByteArray data)
{
    // The size stated is that of the data before padding, so it is taken first. Five bytes state 5
    // and get three zeros; eight get none, which is what the outer % 4 is for.
    const qint64 size = data.size();
    data.append((4 - data.size() % 4) % 4, '\0');
    return emr(70, { size }, data);
}

// A comment carrying the WMF an EMF was made from.
QByteArray carriedWmf(const QByteArray& file)
{
    // The size of the carried file is the last field, and the file follows at once.
    return emfComment(dwords({ 0x43494447, 0x80000001, 0x0300, 0, 0, file.size() }) + file);
}

// A multi-format comment carrying an EMF drawn into (l, t, r, b).
QByteArray carriedEmf(const QByteArray& file, int l, int t, int r, int b)
{
    // The 44 is the carried file's offset from the start of the comment's data: eleven fields of 4
    // bytes. The 1 before the format's fields counts the formats offered, so a second one would
    // add fields and move the file.
    return emfComment(
        dwords({ 0x43494447, 0x40000004, l, t, r, b, 1, 0x464D4520, 0x10000, file.size(), 44 })
        + file);
}

// An EMF nested `depth` times in EMFs that draw nothing else, the innermost a red square.
QByteArray nestedEmf(int depth)
{
    // With a depth of 0 the square is the file itself; each turn of the loop wraps what there is
    // so far into one more EMF. nestedEmf(3) thus has the square three comments down, inside four
    // EMFs.
    QByteArray file = emf(emfBrush(red) + emfRect(0, 0, 100, 100));
    for (int i = 0; i < depth; ++i)
        file = emf(carriedEmf(file, 0, 0, 100, 100));
    return file;
}

// EMF GRADIENTFILL of `mode` (0 across, 1 down, 2 triangles): corners (x, y, colour) and
// the corners' indices of each shape.
QByteArray gradientFill(
    qint64 mode, const std::vector<std::tuple<int, int, QColor>>& corners, const Words& shapes)
{
    // The count of shapes follows from the indices, three to a triangle and two to a rectangle.
    // The number of indices must be a multiple of that, or the remainder goes uncounted.
    QByteArray body = dwords({ 0, 0, 99, 99, qint64(corners.size()),
        qint64(shapes.size()) / (mode == 2 ? 3 : 2), mode });
    for (const auto& [x, y, c] : corners) {
        body += dwords({ x, y });
        // Channels have 16 bits with the 8-bit value in the upper byte, so 255 becomes 0xFF00. The
        // fourth, alpha, is 0.
        for (const int channel : { c.red(), c.green(), c.blue(), 0 })
            put16(body, channel << 8);
    }
    return emr(118, {}, body + dwords(shapes));
}

// An EMF region (RGNDATA) of one rectangle.
QByteArray emfRegion(int l, int t, int r, int b)
{
    // Twelve fields, 48 bytes: a header of 32 with the region's bounds, then its one rectangle of
    // 16. Records that take a region state the 48 as its size, which has to change if rectangles
    // are added.
    return dwords({ 32, 1, 1, 16, l, t, r, b, l, t, r, b });
}

// A WMF region of one rectangle.
QByteArray wmfRegion(int l, int t, int r, int b)
{
    // The bounds come as left, top, right, bottom, then a single scan: how many x positions it
    // has, its top and bottom, the positions, and the count once more to close it. The region
    // takes the next free object slot, which is 2 after wmfBrush().
    return wmr(0x06FF, { 0, 6, 0, 0, 0, 1, 0, l, t, r, b, 2, t, b, l, r, 2 });
}

// EMF POLYDRAW (or its 16-bit form) of points with their PT_ kinds.
QByteArray polyDraw(const std::vector<QPoint>& points, const std::string& kinds, bool small = false)
{
    // Points come first and their kinds after them, one byte each, so `kinds` must be as long as
    // `points`. Where the kinds start depends on the count and on the width of the coordinates, 8
    // bytes a point or 4 with `small`.
    QByteArray body = dwords({ 0, 0, 99, 99, qint64(points.size()) });
    for (const QPoint p : points) {
        if (small) {
            put16(body, p.x());
            put16(body, p.y());
        } else {
            body += dwords({ p.x(), p.y() });
        }
    }
    body += QByteArray::fromStdString(kinds);
    body.append((4 - body.size() % 4) % 4, '\0');
    return emr(small ? 92 : 56, {}, body);
}

// ptClose is a flag added to the kind of a figure's last point, as in ptLine | ptClose. ptMove is
// a value of its own even though it has the bits of ptLine and ptBezier set, so kinds are to be
// compared whole.
constexpr char ptMove = 6, ptLine = 2, ptBezier = 4, ptClose = 1;

// WMF escapes carrying `file`, the EMF the WMF was made from, in comments of at most `piece`
// bytes of it each, stating its size as `stated` (by default its own).
QByteArray wmfCarriedEmf(const QByteArray& file, qsizetype piece, qint64 stated = -1)
{
    QByteArray out;
    // Rounds up, so that a shorter last piece is counted. A file of 100 bytes in pieces of 40
    // gives (100 + 39) / 40 = 3 comments of 40, 40 and 20 bytes.
    const qint64 count = (file.size() + piece - 1) / piece;
    for (qsizetype at = 0; at < file.size(); at += piece) {
        const QByteArray part = file.mid(at, piece);
        QByteArray data = dwords({ 0x43464D57, 1, 0x10000 });
        put16(data, 0); // checksum
        // States how many pieces there are, the size of this one, the bytes still to come after it
        // and the size of the whole. In the example of 100 bytes the bytes to come are 60, 20 and
        // 0. They are counted from the real file even when `stated` differs, so that only the
        // total lies.
        data += dwords({ 0, count, part.size(), file.size() - at - part.size(),
                    stated < 0 ? file.size() : stated })
            + part;
        // The escape's length is in bytes while the record's size is in words. A piece of 40 bytes
        // has 34 bytes of fields before it, so the escape states 74.
        out += wmr(0x0626, Words { 0x000F, data.size() } + words(data));
    }
    return out;
}

// EMF: a pattern brush of the 2 x 2 bitmap as object 1, selected, and the null pen.
QByteArray emfPatternBrush()
{
    // The bitmap lies behind the head and 6 fields, at 32, and its pixels at 32 + 40 = 72.
    return emr(94, { 1, 0, 32, 40, 72, 16 }, dib2x2()) + emr(37, { 1 }) + emr(37, { 0x80000008 });
}

// EMF: a solid black pen three units wide, selected.
QByteArray emfWidePen()
{
    // Three units keep the line's middle fully black at the picture's natural size, so that a row
    // can name a pixel on the line and expect plain black.
    return emr(38, { 1, 0, 3, 0, 0 }) + emr(37, { 1 });
}

} // namespace

// Builds metafiles in memory, plays them and judges the pictures by their pixels. Qt Test calls a
// slot once for each row of the slot with the same name and "_data" behind it, passing the row's
// values through QFETCH, so the column names and types of the two must agree. The tests share no
// state: each file is built from scratch, and what a record does is shown by the few records
// around it.
class TestMetafilePlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names a file, one pixel and the colour expected there. Many come in pairs, a pixel
    // where something must be drawn and one where nothing may be, since neither alone would show
    // where the edge lies. Coordinates are mostly those of a frame of 100 x 100 units.
    void drawsRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("color");

        // Covers the whole frame without an outline, so that in the rows that put something in
        // front of it a white pixel comes from the clip, mapping or transform set there.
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
        // The -1 goes back to the context saved last. The clip to the top left 10 units goes with
        // it, and the square drawn afterwards reaches the middle.
        QTest::newRow("emf restore dc drops the clip")
            << emf(emr(33, {}) + emr(30, { 0, 0, 10, 10 }) + emr(34, { -1 }) + square)
            << QPoint(50, 50) << QColor(Qt::red);
        // The 48 is the size of the region's data, and mode 5 makes the region the new clip in
        // place of the old one. It reaches to 30, so the middle stays white.
        QTest::newRow("emf clip region, device units") << emf(
            emr(75, { 48, 5 }, dwords({ 32, 1, 1, 16, 0, 0, 30, 30, 0, 0, 30, 30 })) + square)
                                                       << QPoint(50, 50) << QColor(Qt::white);
        // A window of 1000 units on a viewport of 100 makes ten units a pixel. The rectangle from
        // 500 to 1000 lands on 50 to 100, which leaves (25, 25) white and covers (75, 75).
        QTest::newRow("emf anisotropic window and viewport")
            << emf(emr(17, { 8 }) + emr(9, { 1000, 1000 }) + emr(11, { 100, 100 }) + emfBrush(red)
                   + emfRect(500, 500, 1000, 1000))
            << QPoint(25, 25) << QColor(Qt::white);
        QTest::newRow("emf anisotropic: scaled square drawn") << emf(emr(17, { 8 })
            + emr(9, { 1000, 1000 }) + emr(11, { 100, 100 }) + emfBrush(red)
            + emfRect(500, 500, 1000, 1000)) << QPoint(75, 75) << QColor(Qt::red);
        // The matrix holds floats by their bits: 0x3F000000 is 0.5. The square shrinks to 50 x 50,
        // short of (75, 75).
        QTest::newRow("emf world transform halves")
            << emf(emr(35, { 0x3F000000, 0, 0, 0x3F000000, 0, 0 }) + square) << QPoint(75, 75)
            << QColor(Qt::white);
        // Units are tenths of a millimetre here and y grows upwards, so the origin is first moved
        // to the bottom of the frame. 132 units are 13.2 mm, about 50 pixels at 96 to the inch:
        // the rectangle stands in the lower left quarter.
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
        // Starting at y = 100 with a height of -100 fills the same area turned over, so the
        // bitmap's bottom row, which begins with blue, comes out on top.
        QTest::newRow("emf bitmap mirrored by a negative height")
            << emf(stretchDibits(0, 100, 100, -100)) << QPoint(25, 25) << QColor(Qt::blue);
        // Two polygons of 4 points each: the frame and, inside it, a square from 25 to 75. Both
        // run the same way round. The middle is thus enclosed twice, which is even and a hole for
        // alternate filling, but a winding number of 2 and filled for winding.
        const QByteArray nested = dwords({ 0, 0, 99, 99, 2, 8, 4, 4 })
            + dwords({ 0, 0, 100, 0, 100, 100, 0, 100, 25, 25, 75, 25, 75, 75, 25, 75 });
        QTest::newRow("emf alternate fill leaves the hole")
            << emf(emfBrush(red) + emr(8, {}, nested)) << QPoint(50, 50) << QColor(Qt::white);
        QTest::newRow("emf winding fill fills it")
            << emf(emr(19, { 2 }) + emfBrush(red) + emr(8, {}, nested)) << QPoint(50, 50)
            << QColor(Qt::red);
        // The corner pixel (5, 5) is about 64 units from the centre, beyond the radius of 50.
        QTest::newRow("emf ellipse leaves corners")
            << emf(emfBrush(red) + emr(42, { 0, 0, 100, 100 })) << QPoint(5, 5)
            << QColor(Qt::white);
        // The box comes first, then the points that give the start and end directions: (100, 50)
        // is 3 o'clock and (50, 0) is 12. Counterclockwise, the default, this is the upper right
        // quarter.
        QTest::newRow("emf pie: counterclockwise from 3 to 12 o'clock")
            << emf(emfBrush(red) + emr(47, { 0, 0, 100, 100, 100, 50, 50, 0 })) << QPoint(70, 30)
            << QColor(Qt::red);
        QTest::newRow("emf pie: other quarters empty")
            << emf(emfBrush(red) + emr(47, { 0, 0, 100, 100, 100, 50, 50, 0 })) << QPoint(30, 70)
            << QColor(Qt::white);
        // Arcs turn in their direction in an EMF's logical space, in a WMF's device space.
        const QByteArray pie = emfBrush(red) + emr(47, { 0, 0, 100, 100, 100, 50, 50, 0 });
        QTest::newRow("emf pie clockwise")
            << emf(emr(57, { 2 }) + pie) << QPoint(70, 30) << QColor(Qt::white);
        QTest::newRow("emf pie clockwise: the other three quarters")
            << emf(emr(57, { 2 }) + pie) << QPoint(30, 70) << QColor(Qt::red);
        // Turns the picture upside down: y is scaled by -1.0 and moved by 100.0, so y becomes 100
        // - y. The quarter at the upper right moves to the lower right, with (70, 30) going to
        // (70, 70).
        const QByteArray flipped = emr(35, { 0x3F800000, 0, 0, 0xBF800000, 0, 0x42C80000 });
        QTest::newRow("emf pie under a mirroring world transform")
            << emf(flipped + pie) << QPoint(70, 70) << QColor(Qt::red);
        QTest::newRow("emf pie under a mirroring world transform: rest empty")
            << emf(flipped + pie) << QPoint(30, 30) << QColor(Qt::white);
        // Clockwise the pie is the other three quarters, and mirroring takes the gap to the lower
        // right. Were the direction applied after the mirroring, this pixel would be filled.
        QTest::newRow("emf clockwise pie under a mirroring world transform")
            << emf(emr(57, { 2 }) + flipped + pie) << QPoint(70, 70) << QColor(Qt::white);
        // The same turn, y to 100 - y, made by a negative viewport extent and an origin at the
        // bottom. It must give the same quarter as the world transform does.
        QTest::newRow("emf pie under a mirroring mapping") << emf(emr(17, { 8 })
            + emr(9, { 100, 100 }) + emr(11, { 100, -100 }) + emr(12, { 0, 100 }) + pie)
                                                           << QPoint(70, 70) << QColor(Qt::red);
        // WMF parameters come last argument first, y before x: the window starts at (0, 100) and
        // is 100 by -100, and the pie's points are (100, 50) and (50, 100). On the device these
        // are 3 and 12 o'clock, and going counterclockwise there fills the upper right. Turned in
        // logical space instead, that very quarter would be the empty one.
        QTest::newRow("wmf pie under a mirroring mapping, in device space")
            << wmf(wmr(0x020B, { 100, 0 }) + wmr(0x020C, { -100, 100 }) + wmfBrush(blue)
                   + wmr(0x081A, { 100, 50, 50, 100, 100, 100, 0, 0 }))
            << QPoint(70, 30) << QColor(Qt::blue);
        // This operation inverts what is there and ignores the brush: the white page turns black
        // although the brush is red.
        QTest::newRow("emf R2_NOT inverts white")
            << emf(emr(20, { 6 }) + square) << QPoint(50, 50) << QColor(Qt::black);
        // Between the records that open and close the path, the rectangle is only collected. The
        // red comes from the fill record that follows.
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
        // The path becomes the clip instead of being filled. It covers the upper left quarter, so
        // the square, though drawn over the whole frame, does not show at (75, 75).
        QTest::newRow("emf clip path")
            << emf(emr(59, {}) + emfRect(0, 0, 50, 50) + emr(60, {}) + emr(67, { 5 }) + square)
            << QPoint(75, 75) << QColor(Qt::white);
        // Qt makes no region of a polygon over 100,000 rows tall.
        const QByteArray tallClip = emr(59, {})
            + emr(3, { 0, 0, 99, 99, 3, 0, -150000, 100, 150000, 0, 150000 }) + emr(60, {})
            + emr(67, { 5 }) + square;
        // The triangle's slant runs from (0, -150000) to (100, 150000). At y = 50 it stands at 100
        // * 150050 / 300000, just over x = 50, so 25 is inside and 75 outside.
        QTest::newRow("emf clip path of 300,000 rows: inside drawn")
            << emf(tallClip) << QPoint(25, 50) << QColor(Qt::red);
        QTest::newRow("emf clip path of 300,000 rows: outside its slant white")
            << emf(tallClip) << QPoint(75, 50) << QColor(Qt::white);
        // Qt takes minutes over fills reaching millions of pixels past the picture.
        const QByteArray farFill
            = emfBrush(red) + emr(3, { 0, 0, 99, 99, 3, 0, -3000000, 100, 1000000, 0, 1000000 });
        // Here the slant climbs from y = -3000000 to 1000000 and stands at x = 75 when it crosses
        // the middle. The two pixels lie ten units to either side of it, so cutting the shape down
        // to the picture must not bend the slant by more than that.
        QTest::newRow("emf fill of 4,000,000 rows: inside drawn")
            << emf(farFill) << QPoint(65, 50) << QColor(Qt::red);
        QTest::newRow("emf fill of 4,000,000 rows: outside its slant white")
            << emf(farFill) << QPoint(85, 50) << QColor(Qt::white);
        // And over wide strokes of lines and outlines reaching as far.
        const QByteArray widePen
            = emr(38, { 1, 0, 20, 0, 0 }) + emr(37, { 1 }) + emr(37, { 0x80000005 });
        // The pen is 20 units wide and the line upright at x = 50, so its ink goes from 40 to 60
        // and (80, 50) stays white.
        const QByteArray farLine = widePen + emr(4, { 0, 0, 99, 99, 2, 50, -3000000, 50, 3000000 });
        // The edge that shows is the upright one at x = 50. The third corner is a million units to
        // the left, which puts the other two edges far outside the picture, and the null brush
        // leaves the inside unfilled.
        const QByteArray farOutline
            = widePen + emr(3, { 0, 0, 99, 99, 3, 50, -3000000, 50, 3000000, -1000000, 0 });
        for (const auto& [name, file] :
            { std::pair("line", farLine), std::pair("outline", farOutline) }) {
            QTest::newRow(
                qPrintable(QStringLiteral("emf wide %1 of 6,000,000 rows: drawn").arg(name)))
                << emf(file) << QPoint(50, 50) << QColor(Qt::black);
            QTest::newRow(qPrintable(
                QStringLiteral("emf wide %1 of 6,000,000 rows: beside it white").arg(name)))
                << emf(file) << QPoint(80, 50) << QColor(Qt::white);
        }
        // A handle with its top bit set names a stock object, which needs no record to create it.
        QTest::newRow("emf stock black brush")
            << emf(emr(37, { 0x80000004 }) + emfRect(0, 0, 100, 100)) << QPoint(50, 50)
            << QColor(Qt::black);
        // Selecting an index that no longer holds an object changes nothing. The default white
        // brush stays in place and the rectangle does not turn red.
        QTest::newRow("emf deleted object not selected") << emf(
            emr(39, { 1, 0, red, 0 }) + emr(40, { 1 }) + emr(37, { 1 }) + emfRect(0, 0, 100, 100))
                                                         << QPoint(50, 50) << QColor(Qt::white);

        // Metafiles carried in comments, drawn where the carrying file draws nothing itself.
        QTest::newRow("emf carrying the wmf it was made from")
            << emf(carriedWmf(wmf(wmfBrush(blue) + wmr(0x041B, { 100, 100, 0, 0 }))))
            << QPoint(50, 50) << QColor(Qt::blue);
        // The carried file fills its own frame with red, and its box is the right half, so the red
        // must be squeezed into x from 50 to 100.
        const QByteArray rightHalf
            = emf(carriedEmf(emf(emfBrush(red) + emfRect(0, 0, 100, 100)), 50, 0, 100, 100));
        QTest::newRow("emf carried in a multi-format comment, in its box")
            << rightHalf << QPoint(75, 50) << QColor(Qt::red);
        QTest::newRow("emf carried: outside its box empty")
            << rightHalf << QPoint(25, 50) << QColor(Qt::white);
        // A rectangle of a single unit is enough to count as drawing. The carried file stands in
        // only for a file without any drawing of its own, so the middle stays white.
        QTest::newRow("carried file ignored where the file draws itself") << emf(
            carriedEmf(emf(emfBrush(red) + emfRect(0, 0, 100, 100)), 0, 0, 100, 100)
            + emfRect(0, 0, 1, 1)) << QPoint(50, 50) << QColor(Qt::white);
        QTest::newRow("carried emf within the carrying file's clip")
            << emf(emr(30, { 0, 0, 50, 100 }) + carriedEmf(nestedEmf(0), 0, 0, 100, 100))
            << QPoint(75, 50) << QColor(Qt::white);
        // The limit is three files inside one another, not counting the outermost. With four the
        // innermost is left out, and since it alone draws anything, the page stays blank.
        QTest::newRow("nested three deep drawn")
            << nestedEmf(3) << QPoint(50, 50) << QColor(Qt::red);
        QTest::newRow("nested four deep left out")
            << nestedEmf(4) << QPoint(50, 50) << QColor(Qt::white);
        // The bitmaps of all nested files share one budget: the first takes it all.
        QTest::newRow("nested files share the bitmap budget") << emf(
            carriedEmf(
                emf(emr(81,
                    { 0, 0, 99, 99, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 100, 100 },
                    dwords({ 40, 8192, 8192, 0x00180001, 0, 0, 0, 0, 0, 0 })
                        + QByteArray(16, '\0'))),
                0, 0, 100, 100)
            + carriedEmf(emf(stretchDibits(0, 0, 100, 100)), 0, 0, 100, 100))
                                                              << QPoint(25, 25)
                                                              << QColor(Qt::white);
        // The counterpart to the row above. Without the 8192 x 8192 bitmap in front, this file
        // draws its red corner, so the white there comes from the budget and not from the nesting.
        QTest::newRow("nested file's own bitmap drawn")
            << emf(carriedEmf(emf(stretchDibits(0, 0, 100, 100)), 0, 0, 100, 100)) << QPoint(25, 25)
            << QColor(Qt::red);

        // Two corners span the rectangle. In mode 0 the colour depends on x alone, which is why
        // the pixels below can lie at different heights.
        const QByteArray across
            = emf(gradientFill(0, { { 0, 0, Qt::red }, { 100, 100, Qt::blue } }, { 0, 1 }));
        QTest::newRow("gradient across: left") << across << QPoint(1, 50) << QColor(Qt::red);
        QTest::newRow("gradient across: middle") << across << QPoint(50, 10) << QColor(128, 0, 128);
        QTest::newRow("gradient across: right") << across << QPoint(98, 90) << QColor(Qt::blue);
        QTest::newRow("gradient down: bottom")
            << emf(gradientFill(1, { { 0, 0, Qt::red }, { 100, 100, Qt::blue } }, { 0, 1 }))
            << QPoint(10, 98) << QColor(Qt::blue);
        const QByteArray triangle = emf(gradientFill(
            2, { { 0, 0, Qt::red }, { 100, 0, Qt::green }, { 0, 100, Qt::blue } }, { 0, 1, 2 }));
        QTest::newRow("gradient triangle: first corner")
            << triangle << QPoint(0, 0) << QColor(Qt::red);
        // A pixel's colour is its share of the three corners, taken at its centre. At (90.5, 2.5)
        // that is 90.5 % green, 2.5 % blue and the remaining 7 % red, or 231, 6 and 18 of 255.
        QTest::newRow("gradient triangle: second corner")
            << triangle << QPoint(90, 2) << QColor(18, 231, 6);
        QTest::newRow("gradient triangle: mixed between")
            << triangle << QPoint(0, 49) << QColor(128, 0, 127);
        // At the centre of this pixel x and y add up to 121, beyond the slanted side, where they
        // add up to 100.
        QTest::newRow("gradient triangle: outside empty")
            << triangle << QPoint(60, 60) << QColor(Qt::white);
        // The record names its brush by index, so the brush is created but not selected. The
        // border is 5 units wide and lies inside the region: from 20 to 25 on the left and from 75
        // to 80 on the right.
        QTest::newRow("emf frame region: border") << emf(emr(39, { 1, 0, red, 0 })
            + emr(72, { 0, 0, 99, 99, 48, 1, 5, 5 }, emfRegion(20, 20, 80, 80)))
                                                  << QPoint(22, 50) << QColor(Qt::red);
        QTest::newRow("emf frame region: right border") << emf(emr(39, { 1, 0, red, 0 })
            + emr(72, { 0, 0, 99, 99, 48, 1, 5, 5 }, emfRegion(20, 20, 80, 80)))
                                                        << QPoint(78, 50) << QColor(Qt::red);
        QTest::newRow("emf frame region: inside untouched") << emf(emr(39, { 1, 0, red, 0 })
            + emr(72, { 0, 0, 99, 99, 48, 1, 5, 5 }, emfRegion(20, 20, 80, 80)))
                                                            << QPoint(30, 50) << QColor(Qt::white);
        // Inverting flips each channel: red, (255, 0, 0), becomes cyan, (0, 255, 255).
        QTest::newRow("emf invert region") << emf(emfBrush(red) + emfRect(0, 0, 100, 100)
            + emr(73, { 0, 0, 99, 99, 48 }, emfRegion(0, 0, 50, 100)))
                                           << QPoint(25, 50) << QColor(Qt::cyan);
        QTest::newRow("polydraw line") << emf(
            emfWidePen() + polyDraw({ { 0, 50 }, { 100, 50 } }, std::string { ptMove, ptLine }))
                                       << QPoint(50, 50) << QColor(Qt::black);
        // No line is drawn through the middle by the points themselves. The closing edge from (90,
        // 90) back to (10, 10) is what passes through (50, 50).
        QTest::newRow("polydraw closing its figure") << emf(emfWidePen()
            + polyDraw({ { 10, 10 }, { 90, 10 }, { 90, 90 } },
                std::string { ptMove, ptLine, char(ptLine | ptClose) }))
                                                     << QPoint(50, 50) << QColor(Qt::black);
        // The control points coincide with the ends, so the curve is the straight line across the
        // middle and the pixel to look at is known exactly.
        QTest::newRow("polydraw16 curve") << emf(emfWidePen()
            + polyDraw({ { 0, 50 }, { 0, 50 }, { 100, 50 }, { 100, 50 } },
                std::string { ptMove, ptBezier, ptBezier, ptBezier }, true))
                                          << QPoint(50, 50) << QColor(Qt::black);
        // A curve needs three points of its kind, and here the third is a line's. The record must
        // be dropped whole: drawing the line to (100, 50) after all would ink the middle.
        QTest::newRow("polydraw curve short of its points draws nothing") << emf(emfWidePen()
            + polyDraw({ { 0, 50 }, { 0, 0 }, { 0, 0 }, { 100, 50 } },
                std::string { ptMove, ptBezier, ptBezier, ptLine })) << QPoint(50, 50)
                                                                          << QColor(Qt::white);
        // The four points are collected in the path and the fill record paints them. A POLYDRAW
        // must therefore add to an open path instead of drawing at once.
        QTest::newRow("polydraw in a path, filled") << emf(emfBrush(red) + emr(59, {})
            + polyDraw({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } },
                std::string { ptMove, ptLine, ptLine, char(ptLine | ptClose) })
            + emr(60, {}) + emr(62, { 0, 0, 99, 99 }))
                                                    << QPoint(50, 50) << QColor(Qt::red);
        QTest::newRow("emf set pixel")
            << emf(emr(15, { 50, 50, red })) << QPoint(50, 50) << QColor(Qt::red);
        QTest::newRow("emf set pixel: one pixel")
            << emf(emr(15, { 50, 50, red })) << QPoint(52, 50) << QColor(Qt::white);
        QTest::newRow("wmf set pixel") << wmf(wmr(0x041F, { blue & 0xFFFF, blue >> 16, 50, 50 }))
                                       << QPoint(50, 50) << QColor(Qt::blue);

        // MaskBlt: the foreground operation where the mask is set, the background one (here
        // leaving the page, or black) elsewhere; a world transform makes its pixels large.
        const QByteArray times50 = emr(35, { 0x42480000, 0, 0, 0x42480000, 0, 0 });
        // The matrix scales by 50.0, so each bitmap pixel covers a quarter of the frame. The
        // code's upper byte, 0xAA, is the operation for unset mask pixels and leaves the page
        // alone; 0xCC0020 copies the bitmap where the mask is set, at the top left only.
        QTest::newRow("maskblt: set pixel copied")
            << emf(times50 + maskBlt(0xAACC0020, true)) << QPoint(25, 25) << QColor(Qt::red);
        QTest::newRow("maskblt: unset pixel keeps the page")
            << emf(times50 + maskBlt(0xAACC0020, true)) << QPoint(75, 25) << QColor(Qt::white);
        // With 0x00 as the upper byte, unset pixels turn black. The bitmap is blue here, so the
        // black shows that the background operation ran and not the copy.
        QTest::newRow("maskblt: unset pixel in the background operation")
            << emf(times50 + maskBlt(0x00CC0020, true)) << QPoint(25, 75) << QColor(Qt::black);
        QTest::newRow("maskblt under a right-to-left layout: the mask mirrored too")
            << emf(emr(115, { 1 }) + times50 + maskBlt(0xAACC0020, true)) << QPoint(75, 25)
            << QColor(Qt::red);
        QTest::newRow("maskblt under a right-to-left layout: its unset pixel mirrored")
            << emf(emr(115, { 1 }) + times50 + maskBlt(0xAACC0020, true)) << QPoint(25, 25)
            << QColor(Qt::white);
        // Scales x by -50.0 and moves it by 100.0, so x becomes 100 - 50x and the bitmap's left
        // column lands on the right half. The mask has to turn with it, or the one set pixel would
        // sit over the wrong colour.
        QTest::newRow("maskblt mirrored by its world transform") << emf(
            emr(35, { 0xC2480000, 0, 0, 0x42480000, 0x42C80000, 0 }) + maskBlt(0xAACC0020, true))
                                                                 << QPoint(75, 25)
                                                                 << QColor(Qt::red);
        QTest::newRow("maskblt without a mask copies all")
            << emf(times50 + maskBlt(0xAACC0020, false)) << QPoint(25, 75) << QColor(Qt::blue);
        // The bitmap's top left goes to (100, 0) and its top right to (0, 0): left and right
        // change places, and green shows at the upper left.
        QTest::newRow("plgblt mirrored")
            << emf(plgBlt({ { 100, 0 }, { 0, 0 }, { 100, 100 } }, false)) << QPoint(25, 25)
            << QColor(Qt::green);
        // The top edge now runs down the right side, from (100, 0) to (100, 100), which takes the
        // green top right pixel to the lower right quarter.
        QTest::newRow("plgblt turned a quarter")
            << emf(plgBlt({ { 100, 0 }, { 100, 100 }, { 0, 0 } }, false)) << QPoint(75, 75)
            << QColor(Qt::green);
        QTest::newRow("plgblt masked: set pixel")
            << emf(plgBlt({ { 100, 0 }, { 0, 0 }, { 100, 100 } }, true)) << QPoint(75, 25)
            << QColor(Qt::red);
        QTest::newRow("plgblt masked: unset pixel")
            << emf(plgBlt({ { 100, 0 }, { 0, 0 }, { 100, 100 } }, true)) << QPoint(25, 25)
            << QColor(Qt::white);

        // Bitmaps whose colours are indices into the selected palette, or the default one.
        const QByteArray palettedBits
            = emr(81, { 0, 0, 99, 99, 0, 0, 0, 0, 2, 1, 80, 44, 124, 4, 1, 0x00CC0020, 100, 100 },
                paletteDib());
        // A palette's head is its version and its count of entries, 16 bits each; the entries
        // follow. It is made as object 2, clear of the index 1 that the brush and pen helpers use.
        QByteArray createPalette;
        put16(createPalette, 0x0300);
        put16(createPalette, 2);
        const QByteArray palette
            = emr(49, { 2 }, createPalette + blueRedEntries()) + emr(48, { 2 }) + emr(52, {});
        QTest::newRow("palette colours: entry 1")
            << emf(palette + palettedBits) << QPoint(25, 50) << QColor(Qt::red);
        QTest::newRow("palette colours: entry 0")
            << emf(palette + palettedBits) << QPoint(75, 50) << QColor(Qt::blue);
        // Replaces one entry, starting at entry 1, by green before the bitmap is drawn. The left
        // pixel looks up entry 1 and follows the change.
        QTest::newRow("palette colours: entries set")
            << emf(palette + emr(50, { 2, 1, 1 }, QByteArray::fromHex("00ff0000")) + palettedBits)
            << QPoint(25, 50) << QColor(Qt::green);
        // A palette that holds blue alone. The left pixel asks for entry 1, which does not exist,
        // and must come out black rather than read past the entries.
        QByteArray onePalette;
        put16(onePalette, 0x0300);
        put16(onePalette, 1);
        QTest::newRow("palette colours: an index past the palette black") << emf(
            emr(49, { 2 }, onePalette + blueRedEntries().left(4)) + emr(48, { 2 }) + palettedBits)
                                                                          << QPoint(25, 50)
                                                                          << QColor(Qt::black);
        // No palette is selected, so index 1 is looked up in the default one, where it is dark
        // red.
        QTest::newRow("palette colours: the default palette")
            << emf(palettedBits) << QPoint(25, 50) << QColor(128, 0, 0);
        QTest::newRow("palette colours: default again once deselected")
            << emf(palette + emr(48, { 0x8000000F }) + palettedBits) << QPoint(25, 50)
            << QColor(128, 0, 0);
        QTest::newRow("wmf palette colours") << wmf(
            wmr(0x00F7, Words { 0x0300, 2 } + words(blueRedEntries())) + wmr(0x0234, { 0 })
            + wmr(0x0035, {})
            + wmr(0x0F43,
                Words { 0x0020, 0x00CC, 1, 1, 2, 0, 0, 100, 100, 0, 0 } + words(paletteDib())))
                                             << QPoint(25, 50) << QColor(Qt::red);

        // The old BitBlt and StretchBlt with a device-dependent bitmap: one bit a pixel in
        // the text and background colours, or colours of their own.
        const Words mono { 0, 2, 1, 2, 0x0101, 0x0040 };
        // The old bitmap format has a head of its own: type, width, height, bytes a row, and
        // planes and bits sharing a word, so 0x1801 is 24 bits in 1 plane. The three words of
        // pixels are the bytes 00 00 FF and FF 00 00, red and blue with blue stored first.
        const Words rgb { 0, 2, 1, 6, 0x1801, 0x0000, 0xFFFF, 0x0000 };
        // The text colour is red and the background blue. The bitmap's only byte of bits, 0x40,
        // starts with 0 and 1, so the left half takes the text colour and the right half the
        // background.
        const QByteArray colors = wmr(0x0209, { red, 0 }) + wmr(0x0201, { blue & 0xFFFF, 0xFF });
        const Words stretch { 0x0020, 0x00CC, 1, 2, 0, 0, 100, 100, 0, 0 };
        QTest::newRow("wmf old stretchblt, mono: zeros in the text colour")
            << wmf(colors + wmr(0x0B23, stretch + mono)) << QPoint(25, 50) << QColor(Qt::red);
        QTest::newRow("wmf old stretchblt, mono: ones in the background colour")
            << wmf(colors + wmr(0x0B23, stretch + mono)) << QPoint(75, 50) << QColor(Qt::blue);
        // The two rows have one word each, and the first stored is the upper one. The second row's
        // 0x80 sets its left pixel, which gives the background colour at the lower left; reading
        // the first row again would give red.
        QTest::newRow("wmf old stretchblt, mono: second row from its word") << wmf(colors
            + wmr(0x0B23,
                Words { 0x0020, 0x00CC, 2, 2, 0, 0, 100, 100, 0, 0, 0, 2, 2, 2, 0x0101, 0x0040,
                    0x0080 })) << QPoint(25, 75) << QColor(Qt::blue);
        QTest::newRow("wmf old stretchblt, 24 bits")
            << wmf(wmr(0x0B23, stretch + rgb)) << QPoint(75, 50) << QColor(Qt::blue);
        // BitBlt has no separate source size, so the two pixels land on (0, 0) and (1, 0) at their
        // own size. The next row checks that nothing reaches x = 3.
        QTest::newRow("wmf old bitblt, 24 bits")
            << wmf(wmr(0x0922, Words { 0x0020, 0x00CC, 0, 0, 1, 2, 0, 0 } + rgb)) << QPoint(0, 0)
            << QColor(Qt::red);
        QTest::newRow("wmf old bitblt: one to one")
            << wmf(wmr(0x0922, Words { 0x0020, 0x00CC, 0, 0, 1, 2, 0, 0 } + rgb)) << QPoint(3, 0)
            << QColor(Qt::white);

        const QByteArray wmfSquare = wmfBrush(blue) + wmr(0x041B, { 100, 100, 0, 0 });
        // The region is object 2, behind the brush at 0 and the pen at 1, and the frame record
        // names region and brush by those numbers. Adding an object before wmfRegion() would shift
        // them.
        QTest::newRow("wmf frame region")
            << wmf(wmfBrush(blue) + wmfRegion(20, 20, 80, 80) + wmr(0x0429, { 2, 0, 5, 5 }))
            << QPoint(22, 50) << QColor(Qt::blue);
        QTest::newRow("wmf frame region: inside untouched")
            << wmf(wmfBrush(blue) + wmfRegion(20, 20, 80, 80) + wmr(0x0429, { 2, 0, 5, 5 }))
            << QPoint(30, 50) << QColor(Qt::white);
        QTest::newRow("wmf invert region")
            << wmf(wmfSquare + wmfRegion(0, 0, 50, 100) + wmr(0x012A, { 2 })) << QPoint(25, 50)
            << QColor(Qt::yellow);

        QTest::newRow("wmf rectangle") << wmf(wmfSquare) << QPoint(50, 50) << QColor(Qt::blue);
        // With the window's origin at (50, 50), a rectangle from 50 to 100 is drawn from 0 to 50.
        QTest::newRow("wmf window origin moves the picture")
            << wmf(wmr(0x020B, { 50, 50 }) + wmfBrush(blue) + wmr(0x041B, { 100, 100, 50, 50 }))
            << QPoint(25, 25) << QColor(Qt::blue);
        // The extent set here replaces the header's 100 units. With 200 units across the frame,
        // the square of 100 fills only its upper left quarter.
        QTest::newRow("wmf window extent scales")
            << wmf(wmr(0x020C, { 200, 200 }) + wmfSquare) << QPoint(75, 75) << QColor(Qt::white);
        const QByteArray anisotropic = wmr(0x0103, { 8 }) + wmr(0x020C, { 100, 100 });
        // The first viewport extent a file sets is taken as the size of the whole picture,
        // whatever its number, so the square still fills the frame although the viewport is 50
        // units and the window 100.
        QTest::newRow("wmf viewport extent set first is the frame")
            << wmf(anisotropic + wmr(0x020E, { 50, 50 }) + wmfSquare) << QPoint(75, 75)
            << QColor(Qt::blue);
        // The pairs are divisor and multiplier, y first, so the viewport shrinks to half of what
        // was set before. The frame stays at the first extent, and the square therefore covers
        // only the upper left quarter.
        QTest::newRow("wmf viewport extent scaled: smaller picture")
            << wmf(anisotropic + wmr(0x020E, { 50, 50 }) + wmr(0x0412, { 2, 1, 2, 1 }) + wmfSquare)
            << QPoint(75, 75) << QColor(Qt::white);
        QTest::newRow("wmf viewport extent scaled: top left drawn")
            << wmf(anisotropic + wmr(0x020E, { 50, 50 }) + wmr(0x0412, { 2, 1, 2, 1 }) + wmfSquare)
            << QPoint(25, 25) << QColor(Qt::blue);
        QTest::newRow("wmf viewport origin moves the picture")
            << wmf(wmr(0x020D, { 0, 50 }) + wmfSquare) << QPoint(25, 50) << QColor(Qt::white);
        QTest::newRow("wmf viewport origin offset")
            << wmf(wmr(0x0211, { 50, 0 }) + wmfSquare) << QPoint(50, 25) << QColor(Qt::white);
        // Moving the window 50 units to the right moves the drawing as far to the left: the
        // opposite direction from the viewport's offset in the row above.
        QTest::newRow("wmf window origin offset")
            << wmf(wmr(0x020F, { 0, 50 }) + wmfSquare) << QPoint(75, 50) << QColor(Qt::white);
        QTest::newRow("wmf window extent scaled")
            << wmf(wmr(0x0410, { 1, 2, 1, 2 }) + wmfSquare) << QPoint(75, 75) << QColor(Qt::white);
        QTest::newRow("wmf clip rect") << wmf(wmr(0x0416, { 100, 50, 0, 0 }) + wmfSquare)
                                       << QPoint(75, 50) << QColor(Qt::white);
        // 0xFFFF is -1 in 16 bits, the context saved last. Read without its sign it would be 65535
        // and restore nothing, leaving the clip of 10 units in place.
        QTest::newRow("wmf restore dc") << wmf(
            wmr(0x001E, {}) + wmr(0x0416, { 10, 10, 0, 0 }) + wmr(0x0127, { 0xFFFF }) + wmfSquare)
                                        << QPoint(50, 50) << QColor(Qt::blue);
        // The points of a polygon are an exception to the reversed order: a count, then x and y of
        // each in reading order. These three make the upper left half of the frame.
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

        // A right-to-left layout mirrors the drawing across the device: shapes, regions and
        // bitmaps, these last kept as they are with LAYOUT_BITMAPORIENTATIONPRESERVED.
        const QByteArray rtl = emr(115, { 1 });
        // Half the frame, since a shape that filled it would look the same mirrored.
        const QByteArray leftHalf = emfBrush(red) + emfRect(0, 0, 50, 100);
        QTest::newRow("emf right-to-left layout: a shape mirrored")
            << emf(rtl + leftHalf) << QPoint(75, 50) << QColor(Qt::red);
        QTest::newRow("emf right-to-left layout: where it was, empty")
            << emf(rtl + leftHalf) << QPoint(25, 50) << QColor(Qt::white);
        QTest::newRow("emf layout back to left-to-right")
            << emf(rtl + emr(115, { 0 }) + leftHalf) << QPoint(25, 50) << QColor(Qt::red);
        // The layout is part of the saved context, so restoring drops it and the rectangle is
        // drawn on the left again.
        QTest::newRow("emf right-to-left layout restored with the context")
            << emf(emr(33, {}) + rtl + emr(34, { -1 }) + leftHalf) << QPoint(25, 50)
            << QColor(Qt::red);
        // The region from 0 to 30 ends up at 70 to 100. The square covers the frame in either
        // layout, so these two rows look at the clip alone.
        QTest::newRow("emf right-to-left layout: a clip region mirrored")
            << emf(rtl + emr(75, { 48, 5 }, emfRegion(0, 0, 30, 100)) + square) << QPoint(85, 50)
            << QColor(Qt::red);
        QTest::newRow("emf right-to-left layout: outside the mirrored region")
            << emf(rtl + emr(75, { 48, 5 }, emfRegion(0, 0, 30, 100)) + square) << QPoint(15, 50)
            << QColor(Qt::white);
        // The bitmap is placed from x = 50 to 100 with 25 units a pixel. Mirrored, its right
        // column comes first, and (62, 12) shows the green of the top right.
        QTest::newRow("emf right-to-left layout: a bitmap mirrored")
            << emf(rtl + stretchDibits(0, 0, 50, 50)) << QPoint(62, 12) << QColor(Qt::green);
        // The 9 is the mirroring bit 1 together with 8, which keeps bitmaps the right way round.
        // The place is mirrored all the same, so (62, 12) shows the unmirrored top left, red.
        QTest::newRow("emf layout keeping bitmaps: placed mirrored")
            << emf(emr(115, { 9 }) + stretchDibits(0, 0, 50, 50)) << QPoint(62, 12)
            << QColor(Qt::red);
        QTest::newRow("emf layout keeping bitmaps: unmirrored")
            << emf(emr(115, { 9 }) + stretchDibits(0, 0, 50, 50)) << QPoint(87, 37)
            << QColor(Qt::white);
        QTest::newRow("wmf right-to-left layout")
            << wmf(wmr(0x0149, { 1, 0 }) + wmfBrush(blue) + wmr(0x041B, { 100, 50, 0, 0 }))
            << QPoint(75, 50) << QColor(Qt::blue);

        // Patterns start at the brush origin: a 2 x 2 pattern moved by one pixel.
        const QByteArray patterned = emfPatternBrush() + emfRect(0, 0, 100, 100);
        // Pixel (10, 10) lies an even number of steps from the origin in both directions and shows
        // the pattern's top left, red. Moving the origin by one makes the distance 9, odd, and
        // picks the neighbour: green to the right, blue below.
        QTest::newRow("pattern from the origin")
            << emf(patterned) << QPoint(10, 10) << QColor(Qt::red);
        QTest::newRow("pattern from a brush origin one pixel on")
            << emf(emr(13, { 1, 0 }) + patterned) << QPoint(10, 10) << QColor(Qt::green);
        QTest::newRow("pattern from a brush origin one pixel down")
            << emf(emr(13, { 0, 1 }) + patterned) << QPoint(10, 10) << QColor(Qt::blue);
        QTest::newRow("brush origin restored with the context")
            << emf(emr(33, {}) + emr(13, { 1, 0 }) + emr(34, { -1 }) + patterned) << QPoint(10, 10)
            << QColor(Qt::red);

        // A WMF carrying the EMF it was made from stands for it where it draws nothing itself.
        const QByteArray redSquare = emf(emfBrush(red) + emfRect(0, 0, 100, 100));
        QTest::newRow("wmf carrying an emf in one comment")
            << wmf(wmfCarriedEmf(redSquare, 8192)) << QPoint(50, 50) << QColor(Qt::red);
        // The pieces have to be joined in order before the file can be played. Pieces of 40 bytes
        // do not match the records' borders, so none of them can be read by itself.
        QTest::newRow("wmf carrying an emf in pieces")
            << wmf(wmfCarriedEmf(redSquare, 40)) << QPoint(50, 50) << QColor(Qt::red);
        QTest::newRow("wmf carrying an emf, drawing itself")
            << wmf(wmfCarriedEmf(redSquare, 40) + wmfBrush(blue) + wmr(0x041B, { 1, 1, 0, 0 }))
            << QPoint(50, 50) << QColor(Qt::white);
        // The pieces add up to more than the 100 bytes stated. The carried file is then dropped,
        // not cut to size, and the page stays white.
        QTest::newRow("wmf carrying pieces past the size stated")
            << wmf(wmfCarriedEmf(redSquare, 40, 100)) << QPoint(50, 50) << QColor(Qt::white);
        // The other way round: four bytes are still missing when the last piece has come, so the
        // file is never complete and is not played.
        QTest::newRow("wmf carrying pieces short of the size stated")
            << wmf(wmfCarriedEmf(redSquare, 40, redSquare.size() + 4)) << QPoint(50, 50)
            << QColor(Qt::white);
        // The EMF in the WMF's own comments is the first level and nestedEmf(2) adds two. The
        // limit of three counts files of both kinds, as the mixed rows below confirm.
        QTest::newRow("wmf carrying an emf nested three deep")
            << wmf(wmfCarriedEmf(nestedEmf(2), 8192)) << QPoint(50, 50) << QColor(Qt::red);
        QTest::newRow("wmf carrying an emf nested four deep left out")
            << wmf(wmfCarriedEmf(nestedEmf(3), 8192)) << QPoint(50, 50) << QColor(Qt::white);
        QTest::newRow("emf carrying a wmf carrying an emf, three deep")
            << emf(carriedWmf(wmf(wmfCarriedEmf(nestedEmf(1), 8192)))) << QPoint(50, 50)
            << QColor(Qt::red);
        QTest::newRow("emf carrying a wmf carrying an emf, four deep, left out")
            << emf(carriedWmf(wmf(wmfCarriedEmf(nestedEmf(2), 8192)))) << QPoint(50, 50)
            << QColor(Qt::white);
        // Escapes with other function numbers are passed over by their size. The square after them
        // shows that reading went on at the right place.
        QTest::newRow("wmf printer escapes skipped")
            << wmf(wmr(0x0626, { 0x0017, 4, 5, 0 }) + wmr(0x0626, { 0x0015, 4, 2, 0 }) + wmfSquare)
            << QPoint(50, 50) << QColor(Qt::blue);
    }

    void drawsRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(QPoint, at);
        QFETCH(QColor, color);
        // Playing must succeed for each of these rows, even the ones that expect a white pixel;
        // files that are to be refused are tested in boundsRecords().
        expectPixel(play(file), at, color);
    }

    // The frame fills the picture at any size asked for, unevenly too.
    void fillsTheSizeAskedFor()
    {
        // 40 x 300 pixels stretch the square frame by different factors. The rectangle from 50 to
        // 100 units covers x from 20 to 40, so 10 is outside it and 30 inside.
        const QImage image = play(emf(emfBrush(red) + emfRect(50, 0, 100, 100)), QSize(40, 300));
        QCOMPARE(image.size(), QSize(40, 300));
        QCOMPARE(QColor(image.pixel(10, 150)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(30, 150)), QColor(Qt::red));
    }

    // A horizontal line at y = 50 of the frame: which rows of the picture at `size` it covers,
    // read down the middle column from `from`: `dark` rows, then white.
    void drawsPenWidths_data()
    {
        QTest::addColumn<QByteArray>("pen");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<int>>("dark");
        const QByteArray wide = emr(38, { 1, 0, 2, 0, 0 }) + emr(37, { 1 }); // 2 units wide
        // The line at y = 50 of 100 units falls on row 200 of 400. Reading starts two rows above
        // it, so the 1 in the list stands for row 200 and its neighbours have to be white: the pen
        // does not grow with the picture.
        QTest::newRow("no width, enlarged: one pixel")
            << QByteArray() << QSize(400, 400) << 198 << QList<int> { 0, 0, 1, 0, 0 };
        QTest::newRow("no width, natural: one pixel")
            << QByteArray() << QSize(100, 100) << 48 << QList<int> { 0, 0, 1, 0, 0 };
        // Two units are eight pixels, which spread over rows 196 to 204 as seven full rows and two
        // half covered ones. Reading starts at 197 and takes the full rows only, because a half
        // grey would count neither as dark nor as white.
        QTest::newRow("two units, enlarged: eight pixels, edges half covered")
            << wide << QSize(400, 400) << 197 << QList<int> { 1, 1, 1, 1, 1, 1, 1 };
    }

    void drawsPenWidths()
    {
        QFETCH(QByteArray, pen);
        QFETCH(QSize, size);
        QFETCH(int, from);
        QFETCH(QList<int>, dark);
        const QImage image
            = play(emf(pen + emr(27, { 10, 50 }) + emr(54, { 90, 50 })), size); // MoveTo, LineTo
        // The thresholds leave a gap from 64 to 192, so a smeared line fails both for a row that
        // should be dark and for one that should be white.
        for (qsizetype i = 0; i < dark.size(); ++i) {
            const int y = from + int(i);
            const int grey = qGray(image.pixel(size.width() / 2, y));
            QVERIFY2(dark[i] ? grey < 64 : grey > 192,
                qPrintable(QStringLiteral("row %1: grey %2").arg(y).arg(grey)));
        }
    }

    // A shrunk picture draws a line of no width as one pixel, fainter.
    void drawsThinPensFainter()
    {
        // At half size the line covers half a pixel's height, so the grey has to be in the middle:
        // neither full black nor nearly gone.
        const QImage image = play(emf(emr(27, { 10, 50 }) + emr(54, { 90, 50 })), QSize(50, 50));
        const int grey = qGray(image.pixel(25, 25));
        QVERIFY2(grey > 64 && grey < 192, qPrintable(QString::number(grey)));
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
        // The brush is a horizontal hatch in blue. Background mode 2 fills the gaps with the
        // background colour, green, and mode 1 leaves the page showing; the green is set in both
        // cases, so only the mode decides.
        const QByteArray file
            = emf(emr(18, { opaque ? 2 : 1 }) + emr(25, { 0x00FF00 }) + emr(39, { 1, 2, blue, 0 })
                + emr(37, { 1 }) + emr(37, { 0x80000008 }) + emfRect(0, 0, 100, 100));
        const QImage image = play(file);
        int lines = 0;
        // Sixteen rows are two periods of eight, so wherever the hatch begins, exactly two of them
        // are lines. The rest must match the colour between exactly.
        for (int y = 20; y < 36; ++y) {
            const QColor c(image.pixel(50, y));
            if (c == QColor(Qt::blue))
                ++lines;
            else
                QCOMPARE(c, between);
        }
        QCOMPARE(lines, 2);
    }

    // Pens thinner than a pixel: never thinner than a pixel of the device the file was made
    // for, and fainter by as much as the picture is shrunk, as the picture drawn at its own
    // size and shrunk would show them; dashes finer than the pixels blend into a fainter line.
    // Each column of the line's band has its darkest grey within [low, high].
    void drawsThinPens_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        // Draws a line across the middle of the frame. With a mapping the frame is 1000 units wide
        // instead of 100, so the end and the height follow from it: 1000 and 500, or 100 and 50.
        const auto line = [](qint64 style, qint64 width, const QByteArray& mapping = {}) {
            const qint64 end = mapping.isEmpty() ? 100 : 1000;
            return emf(mapping + emr(38, { 1, style, width, 0, 0 }) + emr(37, { 1 })
                + emr(27, { 0, end / 2 }) + emr(54, { end, end / 2 }));
        };
        const QByteArray tiny = emr(17, { 8 }) + emr(9, { 1000, 1000 }) + emr(11, { 100, 100 });
        // At ten units a pixel a pen of 1 unit would cover a tenth of one. It is widened to a
        // whole pixel and, at full size, stays black.
        QTest::newRow("a pen of a tenth of a pixel at full size: a pixel, black")
            << line(0, 1, tiny) << QSize(100, 100) << 0 << 40;
        // Shrunk ten times, a one-pixel line covers a tenth of a row, which leaves about 255 * 0.9
        // = 230, well within the bounds.
        QTest::newRow("a one-pixel pen shrunk ten times: faint")
            << line(0, 1) << QSize(10, 10) << 200 << 250;
        QTest::newRow("a pen of no width shrunk ten times: faint")
            << line(0, 0) << QSize(10, 10) << 200 << 250;
        // Half the line is gaps, so the grey is about 242. The upper bound of 254 is what rules
        // out gaps, since a column without ink would read 255.
        QTest::newRow("dots shrunk ten times: one fainter line, no gaps")
            << line(2, 0) << QSize(10, 10) << 215 << 254;
        // 30 units are still three pixels after shrinking, enough to cover the middle row in full
        // black. Fading is for pens that end up thinner than a pixel.
        QTest::newRow("a wide pen shrunk keeps its width")
            << line(0, 30) << QSize(10, 10) << 0 << 40;
    }

    void drawsThinPens()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(int, low);
        QFETCH(int, high);
        const QImage image = play(file, size);
        const int middle = size.height() / 2;
        // Takes the darkest of five rows around the middle, so the line may lie a row off without
        // failing. The first and last columns are left out because the line ends there.
        for (int x = 1; x < size.width() - 1; ++x) {
            int gray = 255;
            for (int y = middle - 2; y <= middle + 2; ++y)
                gray = std::min(gray, qGray(image.pixel(x, y)));
            QVERIFY2(gray >= low && gray <= high,
                qPrintable(QStringLiteral("column %1: grey %2").arg(x).arg(gray)));
        }
    }

    // A one-pixel dotted pen at full size: dots and gaps of three pixels each, as GDI's.
    void drawsDotsInDevicePixels()
    {
        const QImage image = play(emf(emr(38, { 1, 2, 0, 0, 0 }) + emr(37, { 1 })
            + emr(27, { 0, 50 }) + emr(54, { 100, 50 })));
        QString runs;
        // Thirty pixels hold five periods of three dots and three blanks. The pattern is looked
        // for anywhere in them, so the phase the pen starts with does not matter, only the
        // lengths.
        for (int x = 0; x < 30; ++x)
            runs += qGray(image.pixel(x, 50)) < 128 ? QLatin1Char('#') : QLatin1Char('.');
        QVERIFY2(runs.contains(QLatin1String(".###...###...###.")), qPrintable(runs));
    }

    // Pen styles along a line across the middle, as a row of inked (#) and blank (.) pixels.
    void drawsPenStyles_data()
    {
        QTest::addColumn<QByteArray>("pen");
        QTest::addColumn<QString>("row");
        // Makes the pen as object 1 without selecting it; drawsPenStyles() does that for both
        // kinds of pen. The last fixed field counts the dash lengths, which follow it and are used
        // by the user styles only.
        const auto extPen = [](qint64 style, qint64 width, const Words& dashes) {
            Words fields { 1, 0, 0, 0, 0, style, width, 0, 0, 0, qint64(dashes.size()) };
            fields.insert(fields.end(), dashes.begin(), dashes.end());
            return emr(95, fields);
        };
        QTest::newRow("a wide dashed pen of CreatePen draws solid")
            << emr(38, { 1, 1, 10, 0, 0 }) << QStringLiteral("^#+$");
        // Dashes grow with the width of the pen: about four times its 10 units inked, then at
        // least 18 pixels blank.
        QTest::newRow("a wide dashed geometric pen keeps its dashes")
            << extPen(0x10201, 10, {}) << QStringLiteral("^#{38,42}\\.{18}");
        QTest::newRow("a user style, in logical units")
            << extPen(0x10207, 4, { 20, 10 }) << QStringLiteral("#{19,21}\\.{9,11}#{19,21}");
        // A single length serves in turn for ink and for gap: 20 drawn, 20 left out, then ink
        // again.
        QTest::newRow("a user style of one length goes round twice")
            << extPen(0x10207, 4, { 20 }) << QStringLiteral("#{19,21}\\.{19,21}#");
    }

    void drawsPenStyles()
    {
        QFETCH(QByteArray, pen);
        QFETCH(QString, row);
        const QImage image
            = play(emf(pen + emr(37, { 1 }) + emr(27, { 0, 50 }) + emr(54, { 100, 50 })));
        QString drawn;
        // Sixty pixels are just what the longest pattern may need: a dash of up to 42 and 18
        // blanks.
        for (int x = 0; x < 60; ++x)
            drawn += qGray(image.pixel(x, 50)) < 128 ? QLatin1Char('#') : QLatin1Char('.');
        QVERIFY2(QRegularExpression(row).match(drawn).hasMatch(), qPrintable(drawn));
    }

    // Hebrew text placed by its advances still reads right to left, as the same text drawn
    // without them does: the two inks have one middle.
    void laysOutRightToLeftText()
    {
        const QString hebrew = QStringLiteral("\u05E9\u05D5\u05DC"); // shin, vav, lamed
        QFont font(QStringLiteral("DejaVu Sans"));
        // The same size as emfFont(-40) gives, so that the width measured here is the width the
        // player's own font has.
        font.setPixelSize(40);
        const int width = qRound(QFontMetricsF(font).horizontalAdvance(hebrew));
        const auto middle = [&](bool placed) {
            // The string's three characters and a filler take 8 bytes from 76, which puts the
            // advances at 84. An offset of 0 says there are none; the bytes are written in both
            // cases and only the offset differs.
            QByteArray text
                = dwords({ 0, 0, 99, 99, 1, 0, 0, 10, 20, 3, 76, 0, 0, 0, 0, 0, placed ? 84 : 0 });
            for (const QChar c : hebrew)
                put16(text, c.unicode());
            put16(text, 0);
            // The three advances add up to the full width whatever the remainder: 61 splits into
            // 21, 20 and 20. Both ways of drawing thus have the same extent and can be compared by
            // their middle.
            text += dwords({ width - 2 * (width / 3), width / 3, width / 3 });
            const QImage image = play(emf(emfFont(-40) + emr(84, {}, text)));
            // The mean x of the dark pixels. Letters placed in the wrong order would put the ink
            // elsewhere, as the three differ in shape. Without ink the result is -1.
            double sum = 0;
            int count = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x)
                    if (qGray(image.pixel(x, y)) < 128) {
                        sum += x;
                        ++count;
                    }
            return count > 0 ? sum / count : -1.0;
        };
        const double run = middle(false);
        // The text starts at x = 10, so a smaller value means that nothing was drawn. Without this
        // check two blank pictures would agree with each other.
        QVERIFY(run > 10);
        QVERIFY2(std::abs(middle(true) - run) < 1,
            qPrintable(QStringLiteral("%1 against %2").arg(middle(true)).arg(run)));
    }

    // Characters a symbol-encoded face lacks are drawn all the same, in another font: a sum
    // sign in a face of the Symbol encoding, placed by an advance or not.
    void drawsWhatSymbolFacesLack_data()
    {
        QTest::addColumn<bool>("placed");
        QTest::newRow("placed by its advance") << true;
        QTest::newRow("placed by the font") << false;
    }

    void drawsWhatSymbolFacesLack()
    {
        QFETCH(bool, placed);
        const QString face = QStringLiteral("Standard Symbols PS");
        // The face has to be there with its symbol encoding, otherwise another font would be used
        // from the start and the case would not arise. Hence the skip instead of a failure.
        if (!QFontDatabase::writingSystems(face).contains(QFontDatabase::Symbol))
            QSKIP("no symbol-encoded face installed (fonts-urw-base35)");
        QByteArray text
            = dwords({ 0, 0, 99, 99, 1, 0, 0, 10, 20, 1, 76, 0, 0, 0, 0, 0, placed ? 80 : 0 });
        put16(text, 0x2211);
        put16(text, 0);
        text += dwords({ 40 });
        QVERIFY(inked(play(emf(emfFont(-40, face) + emr(84, {}, text))), QRect(5, 15, 60, 60)));
    }

    // A raster operation combines whole pixels: a thin diagonal line under R2_XORPEN on white
    // inverts one pixel a column, fully, never an antialiased edge combined twice over.
    void xorsWholePixels()
    {
        // White is the pen colour, and white combined with the white page gives black; a second
        // pass over the same pixel would turn it white again. The slope is a third, 33 units down
        // over 100, so a thin line has one pixel in each column.
        const QImage image = play(emf(emr(20, { 7 }) + emr(38, { 1, 0, 0, 0, 0xFFFFFF })
            + emr(37, { 1 }) + emr(27, { 0, 20 }) + emr(54, { 100, 53 })));
        for (int x = 5; x < 95; ++x) {
            int inverted = 0;
            for (int y = 0; y < 100; ++y) {
                const QRgb pixel = image.pixel(x, y);
                // Comparison is exact on purpose. A blended edge pixel would be neither black nor
                // white and fail at once; the count then catches columns hit twice or not at all.
                if (pixel == qRgb(0, 0, 0))
                    ++inverted;
                else
                    QCOMPARE(QColor(pixel), QColor(Qt::white));
            }
            QVERIFY2(
                inverted == 1, qPrintable(QStringLiteral("column %1: %2").arg(x).arg(inverted)));
        }
    }

    // Wingdings glyphs beyond the Basic Multilingual Plane keep their advances: two folders
    // 60 pixels apart, nothing between.
    void placesPictographsByAdvances()
    {
        // 0xF030 is the folder as a symbol font's wide string holds it. Decoded it takes two
        // UTF-16 units, so advances counted by unit instead of by character would give the second
        // folder the wrong place.
        QByteArray text = dwords({ 0, 0, 99, 99, 1, 0, 0, 10, 20, 2, 76, 0, 0, 0, 0, 0, 80 });
        put16(text, 0xF030);
        put16(text, 0xF030);
        text += dwords({ 60, 0 });
        const QImage image
            = play(emf(emfFont(-30, QStringLiteral("Wingdings")) + emr(84, {}, text)));
        // The first folder starts at 10 and the second at 70. The empty strip from 45 to 65 shows
        // that the advance was kept and nothing was drawn between.
        QVERIFY(inked(image, QRect(5, 15, 35, 40)));
        QVERIFY(!inked(image, QRect(45, 0, 20, 100)));
        QVERIFY(inked(image, QRect(65, 15, 35, 40)));
    }

    // ExtTextOut's advances place each character: two bars 60 pixels apart, nothing between.
    void placesTextByAdvances()
    {
        const QByteArray file = emf(emfFont(-40) + emfBars());
        const QImage image = play(file);
        // One box round each bar and one between them. The bars' boxes start 5 units before the
        // text positions 10 and 70, because a glyph does not begin exactly at its position.
        QVERIFY(inked(image, QRect(5, 20, 20, 35)));
        QVERIFY(!inked(image, QRect(30, 0, 30, 100)));
        QVERIFY(inked(image, QRect(65, 20, 20, 35)));
    }

    // Under a right-to-left layout a string runs leftwards from its mirrored place: the two
    // bars from 10 units on end at 100 - 10 units, 60 apart.
    void mirrorsTextWithTheLayout()
    {
        const QImage image = play(emf(emr(115, { 1 }) + emfFont(-40) + emfBars()));
        // The string begins at 100 - 10 = 90 and runs left, so the first bar is close to 90 and
        // the second close to 30. The strips between and beyond must be blank, which would fail if
        // the string ran rightwards.
        QVERIFY(!inked(image, QRect(0, 0, 22, 100)));
        QVERIFY(inked(image, QRect(25, 20, 15, 35)));
        QVERIFY(!inked(image, QRect(42, 0, 40, 100)));
        QVERIFY(inked(image, QRect(85, 20, 14, 35)));
    }

    // PolyTextOut draws each of its strings where its own entry places it.
    void drawsPolyText()
    {
        // Eight fields are followed by two entries of ten, so the strings start at 8 + 32 + 80 =
        // 120, the second at 124. Each entry has its own place, count and offset, and 0 for no
        // advances.
        QByteArray body = dwords({ 0, 0, 99, 99, 1, 0, 0, 2 });
        body += dwords({ 10, 20, 1, 120, 0, 0, 0, 0, 0, 0 });
        body += dwords({ 70, 20, 1, 124, 0, 0, 0, 0, 0, 0 });
        // Each string is filled up to 4 bytes, which is why the second offset is 124 and not 122.
        put16(body, '|');
        put16(body, 0);
        put16(body, '|');
        put16(body, 0);
        const QImage image = play(emf(emfFont(-40) + emr(97, {}, body)));
        QVERIFY(inked(image, QRect(5, 20, 20, 35)));
        QVERIFY(!inked(image, QRect(30, 0, 30, 100)));
        QVERIFY(inked(image, QRect(65, 20, 20, 35)));
    }

    // SmallTextOut draws its string as ExtTextOut draws the same one without advances: its
    // characters 8 or 16 bits wide, its rectangle there or left out.
    void drawsSmallText_data()
    {
        QTest::addColumn<quint32>("options");
        QTest::newRow("16 bits, a rectangle") << quint32(0);
        QTest::newRow("16 bits, no rectangle") << quint32(0x100);
        QTest::newRow("8 bits, a rectangle") << quint32(0x200);
        QTest::newRow("8 bits, no rectangle") << quint32(0x300);
        QTest::newRow("8 bits, an opaque rectangle") << quint32(0x202);
        QTest::newRow("16 bits, clipped to its rectangle") << quint32(0x004);
    }

    void drawsSmallText()
    {
        QFETCH(quint32, options);
        // Five characters, each below U+0100, so the same text fits the 8-bit and the 16-bit form.
        const QString text = QStringLiteral("Lum\u00F6|");
        const Words rect { 10, 10, 60, 40 };
        QByteArray wide;
        QByteArray narrow;
        for (const QChar c : text) {
            put16(wide, c.unicode());
            narrow.append(char(c.unicode()));
        }
        // The rectangle is written only if option 0x100 is not set, so the string's place depends
        // on that option. Option 0x200 selects the narrow characters.
        QByteArray small = dwords(Words { 10, 20, text.size(), options, 1, 0, 0 }
            + ((options & 0x100) != 0 ? Words {} : rect));
        small += (options & 0x200) != 0 ? narrow : wide;
        small.append((4 - small.size() % 4) % 4, '\0');
        // The same text as an ExtTextOut record, which always has the rectangle and 16-bit
        // characters. Only the options for an opaque and a clipping rectangle, 0x2 and 0x4, are
        // passed on; the other two merely describe how the small record is stored.
        QByteArray extText
            = dwords(Words { 0, 0, 99, 99, 1, 0, 0, 10, 20, text.size(), 76, options & 0x6 } + rect
                  + Words { 0 })
            + wide;
        extText.append((4 - extText.size() % 4) % 4, '\0');
        // The red background gives the opaque rectangle a colour of its own, so that filling it or
        // not makes a difference to the picture.
        const QByteArray setting = emfFont(-30) + emr(25, { red });
        const QImage image = play(emf(setting + emr(108, {}, small)));
        // Checked first, since two blank pictures would also be equal. After that the comparison
        // takes the whole picture pixel for pixel.
        QVERIFY(inked(image, QRect(10, 20, 40, 20)));
        QCOMPARE(image, play(emf(setting + emr(84, {}, extText))));
    }

    void decodesText_data()
    {
        // The character set decides how bytes become text, 0, 204, 128 and 134 each having a code
        // page. With set 2 the face decides instead: the letters of "ab" are Greek in Symbol, and
        // Wingdings has pictures in their place.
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
        QTest::newRow("wingdings folder, beyond the basic plane")
            << QByteArray("0") << 2 << "Wingdings" << QStringLiteral("\U0001F4C1");
        QTest::newRow("wingdings arrows and circled digits")
            << QByteArray("\xe1\xe2\x81\x8c") << 2 << "Wingdings"
            << QStringLiteral("\U0001F869\U0001F86B\u2460\u2776");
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
            // The cast keeps a byte such as 0xE5 from being widened with its sign: it has to
            // become 0xF0E5, while a negative char would give 0xFFE5.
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
        // The pixels are index 0 and then an index past the table's one colour: 1 in the 1-bit
        // row, 12 in the 4-bit one and 200 in the 8-bit one.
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
        // The table states one entry. Its colour, 0x00FF0000, is red here because a bitmap's table
        // stores blue first, unlike the `red` used for brushes.
        info += dwords({ 0, 0, 0, 0, 1, 0, 0x00FF0000 });
        metafile_helper::DibBudget budget(16);
        const auto image = metafile_helper::decodeDib(
            std::string_view(info.constData(), std::size_t(info.size())),
            std::string_view(pixels.constData(), std::size_t(pixels.size())), budget);
        QVERIFY(image);
        // A depth of 32 and no colour table together mean that no index is left in the image for
        // the painter to look up.
        QCOMPARE(image->depth(), 32);
        QCOMPARE(image->colorCount(), 0);
        QCOMPARE(QColor(image->pixel(0, 0)), QColor(Qt::red));
        QCOMPARE(QColor(image->pixel(1, 0)), QColor(Qt::black));
    }

    // Files the player cannot play, which the helper refuses with its usual message.
    void tellsPlayableFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("playable");
        QTest::newRow("emf") << emf(emfRect(0, 0, 10, 10)) << true;
        QTest::newRow("emf+ only") << emf(emr(70, { 16, 0x2B464D45, 0x00014001, 12 })) << true;
        QTest::newRow("dual emf+ and gdi")
            << emf(emr(70, { 16, 0x2B464D45, 0x00014001, 12 }) + emfRect(0, 0, 10, 10)) << true;
        // The EMF header takes 108 bytes and a record's size is its second field, so this
        // overwrites the size of the first record with 4000, more than the file has.
        QByteArray pastEnd = emf(emfRect(0, 0, 10, 10));
        qToLittleEndian(quint32(4000), pastEnd.data() + 108 + 4);
        QTest::newRow("emf record past the end") << pastEnd << false;
        // Takes off the last 20 bytes, the end record. The records before it are whole, but a file
        // that does not reach its end is not playable.
        QTest::newRow("emf cut short before its end record")
            << emf(emfRect(0, 0, 10, 10)).chopped(20) << false;
        const QByteArray placeable = wmf(wmfBrush(blue) + wmr(0x041B, { 10, 10, 0, 0 }));
        QTest::newRow("placeable wmf") << placeable << true;
        // The first 22 bytes are the placeable header, the one place that gives this file its
        // frame. Without it the size is unknown; the next row shows that a window set by a record
        // makes up for it.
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

    // A WMF without a placeable header that sets no window is framed by the box its drawing
    // was found in; a window it sets before drawing still frames it.
    void framesAWindowlessWmfByItsDrawing()
    {
        // A square from 20 to 40, away from the origin, so that a frame starting at 0 and one
        // fitted to the drawing give different pictures.
        const QByteArray square = wmfBrush(blue) + wmr(0x041B, { 40, 40, 20, 20 });
        const QByteArray windowless = wmf(square).mid(22);
        const std::string_view bytes(windowless.constData(), std::size_t(windowless.size()));
        // The second argument admits a file without a window. Without it such a file is not
        // playable, as a row of tellsPlayableFiles_data() has it.
        QVERIFY(metafile_helper::playable(bytes, true));
        const QImage filled
            = metafile_helper::playMetafile(bytes, QSize(100, 100), QRectF(20, 20, 20, 20));
        // The box handed in is exactly the square, so the blue must fill the picture up to its
        // corners.
        for (const QPoint at : { QPoint(1, 1), QPoint(50, 50), QPoint(98, 98) })
            QVERIFY2(near(filled.pixel(at), qRgb(0, 0, 255)),
                qPrintable(QString::number(filled.pixel(at), 16)));

        // The same square behind a window of 100 x 100. The same box is passed, but it must be
        // ignored: (5, 5) is white, while the box as frame would make it blue.
        const QByteArray windowed = wmf(wmr(0x020C, { 100, 100 }) + square).mid(22);
        const QImage framed = metafile_helper::playMetafile(
            std::string_view(windowed.constData(), std::size_t(windowed.size())), QSize(100, 100),
            QRectF(20, 20, 20, 20));
        QCOMPARE(framed.pixel(5, 5), qRgb(255, 255, 255));
        QVERIFY(near(framed.pixel(30, 30), qRgb(0, 0, 255)));
    }

    // A mask of more than a million runs of set pixels is taken as set all over (its region
    // would cost more than it shows); up to that, each run masks. The mask: every other
    // pixel of 2,050 across set, on 8 or 1,024 rows.
    void masksUpToAMillionRuns_data()
    {
        // Half of 2,050 pixels are set, each a run of its own: 1,025 a row, which makes 8,200 for
        // 8 rows and 1,049,600 for 1,024. The second is just past a million, where the mask counts
        // as set and red shows through at its unset pixels.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QColor>("unset");
        QTest::newRow("8,200 runs") << 8 << QColor(Qt::white);
        QTest::newRow("1,049,600 runs") << 1024 << QColor(Qt::red);
    }

    void masksUpToAMillionRuns()
    {
        QFETCH(int, rows);
        QFETCH(QColor, unset);
        constexpr int width = 2050;
        // Rows of one-bit pixels are padded to 4 bytes: 2,050 + 31 over 32 is 65 words, or 260
        // bytes.
        constexpr int stride = (width + 31) / 32 * 4;
        const qint64 bits = qint64(stride) * rows;
        const auto oneBit = [&](qint64 dark, qint64 light, char pattern) {
            return dwords({ 40, width, rows, 0x00010001, 0, bits, 0, 0, 2, 0, dark, light })
                + QByteArray(bits, pattern);
        };
        // Both colours of the source are red, so its bits do not matter and a white pixel can only
        // come from the mask.
        const QByteArray redSource = oneBit(0xFF0000, 0xFF0000, '\0');
        const QByteArray mask = oneBit(0, 0xFFFFFF, 0x55); // pixel 0 unset, 1 set, ...
        // The source follows the record's 128 bytes of head and fields, and the mask follows the
        // source. Each has 48 bytes of header and colours before its bits, hence the + 48 in the
        // fields.
        const qint64 source = 128, maskAt = source + redSource.size();
        const QByteArray file = emf(emr(78,
            { 0, 0, 99, 99, 0, 0, width, rows, 0xAACC0020, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0,
                0, 0, source, 48, source + 48, bits, 0, 0, 0, maskAt, 48, maskAt + 48, bits },
            redSource + mask));
        const QImage image = play(file);
        // Column 51 is odd and set in the mask, column 50 even and unset. Row 4 exists in the
        // smaller mask as well.
        expectPixel(image, QPoint(51, 4), Qt::red);
        expectPixel(image, QPoint(50, 4), unset);
    }

    // Triangles are shaded in bands of rows: each band's pixels mixed for their own place.
    // 2,048 x 4,096 pixels make two bands.
    void shadesTrianglesAcrossBands()
    {
        const QSize size(2048, 4096);
        const QImage image = play(
            emf(gradientFill(2, { { 0, 0, Qt::red }, { 100, 0, Qt::green }, { 0, 100, Qt::blue } },
                { 0, 1, 2 })),
            size);
        // The frame is 100.006 units across.
        const double across = size.width() * 100 / 100.006, down = size.height() * 100 / 100.006;
        // The second and third points lie just above and below row 2048, halfway down the picture.
        // A band that counted its rows from its own top instead of the picture's would get the
        // colours below wrong.
        for (const QPoint at : { QPoint(200, 1000), QPoint(1000, 2040), QPoint(1000, 2060),
                 QPoint(200, 3000), QPoint(50, 3990) }) {
            // Shares are taken at the pixel's centre. For (1000, 2040) green is 1000.5 / 2047.9 =
            // 0.489 and blue 2040.5 / 4095.8 = 0.498, which leaves 0.013 for red: a colour of (3,
            // 125, 127).
            const double green = (at.x() + 0.5) / across, blue = (at.y() + 0.5) / down;
            const double redShare = 1 - green - blue;
            expectPixel(
                image, at, QColor(qRound(255 * redShare), qRound(255 * green), qRound(255 * blue)));
        }
    }

    // Records whose sizes or counts lie: refused when the file's structure breaks, skipped
    // (drawing nothing) when only the record's inside does.
    void boundsRecords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("refused");

        // The structure is what the next record is found by, so a wrong size there ends the
        // playing, whereas a wrong count inside a record leaves the way to the next one intact.
        // That difference is the `refused` column.
        QByteArray pastEnd = emf(emfBrush(red) + emfRect(0, 0, 100, 100));
        qToLittleEndian(quint32(4000), pastEnd.data() + 108 + 4);
        QTest::newRow("emf record past the file's end") << pastEnd << true;
        // Six bytes are less than a record's own head of 8 and no multiple of 4.
        QByteArray oddSize = emf(emfRect(0, 0, 100, 100));
        qToLittleEndian(quint32(6), oddSize.data() + 108 + 4);
        QTest::newRow("emf record of 6 bytes") << oddSize << true;
        // The count is chosen to overflow: 0x40000000 points of 8 bytes are 0 bytes in 32 bits.
        // Checks on such counts have to be made in 64 bits or by division.
        QTest::newRow("emf polygon counting more points than it holds")
            << emf(emfBrush(red) + emr(3, { 0, 0, 99, 99, 0x40000000, 0, 0, 100, 0 })) << false;
        // The counts 0xFFFFFFFF and 4 add up to 3 in 32 bits, just the total the record states.
        // Comparing the sum alone does not find this out.
        QTest::newRow("emf polypolygon counts disagreeing") << emf(
            emfBrush(red) + emr(8, { 0, 0, 99, 99, 2, 3, 0xFFFFFFFF, 4, 0, 0, 100, 0, 0, 100 }))
                                                            << false;
        QTest::newRow("emf text offset past the record")
            << emf(emr(84, { 0, 0, 99, 99, 1, 0, 0, 10, 20, 5, 9999, 0, 0, 0, 0, 0, 0 })) << false;
        // 65,536 by 65,536 pixels are 0 in 32 bits, with 16 bytes of pixels to back them. The
        // bitmap must be turned down by its stated size before anything of that size is set aside.
        QTest::newRow("emf bitmap over the budget") << emf(emr(81,
            { 0, 0, 99, 99, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 100, 100 },
            dwords({ 40, 1 << 16, 1 << 16, 0x00180001, 0, 0, 0, 0, 0, 0 }) + QByteArray(16, '\0')))
                                                    << false;
        QTest::newRow("emf text two billion units high")
            << emf(emfFont(-2'000'000'000) + emfBars()) << false;
        QTest::newRow("emf restoring more than saved")
            << emf(emr(34, { -5 }) + emr(34, { 7 })) << false;
        QTest::newRow("emf selecting an object past the table") << emf(emr(37, { 70000 })) << false;
        // The same overflow for corners of 16 bytes: 0x10000000 of them come to 0 in 32 bits.
        QTest::newRow("emf gradient counting more corners than it holds")
            << emf(emr(118, { 0, 0, 99, 99, 0x10000000, 1, 0 })) << false;
        // The rectangle names corner 7 of two. Both corners are red, so any use of the shape would
        // show at (20, 20).
        QTest::newRow("emf gradient naming a corner it does not have")
            << emf(gradientFill(0, { { 0, 0, Qt::red }, { 100, 100, Qt::red } }, { 7, 1 }))
            << false;
        QTest::newRow("emf polydraw counting more points than it holds")
            << emf(emr(56, { 0, 0, 99, 99, 0x20000000, 0, 0 })) << false;
        // The two points are there, but the record ends before the bytes that give their kinds.
        QTest::newRow("emf polydraw short of its kinds")
            << emf(emfWidePen() + emr(56, { 0, 0, 99, 99, 2, 0, 20, 100, 20 })) << false;
        QTest::newRow("emf polytext counting more strings than it holds")
            << emf(emfFont(-40) + emr(97, { 0, 0, 99, 99, 1, 0, 0, 0x7FFFFFFF })) << false;
        // Version and count share a field: 0x0300 in the low half and 65,535 entries in the high
        // one, with no entry behind them.
        QTest::newRow("emf palette counting more entries than it holds")
            << emf(emr(49, { 2, 0xFFFF0300 }) + emr(48, { 2 }) + emfBrush(red)) << false;
        QTest::newRow("emf comment longer than its record")
            << emf(emr(70, { 0x7FFFFFF0, 0x43494447, 0x80000001, 0x300, 0, 0, 4 })) << false;
        QTest::newRow("emf carried file past its comment") << emf(emfComment(dwords(
            { 0x43494447, 0x40000004, 0, 0, 100, 100, 1, 0x464D4520, 0x10000, 0x7FFFFF00, 44 })))
                                                           << false;
        QTest::newRow("emf frame region counting more rectangles than it holds")
            << emf(emr(39, { 1, 0, red, 0 })
                   + emr(72, { 0, 0, 99, 99, 48, 1, 5, 5, 32, 1, 0x10000000, 16, 0, 0, 0, 0 }))
            << false;
        QTest::newRow("emf maskblt bitmap past the record") << emf(emr(78,
            { 0, 0, 99, 99, 0, 0, 100, 100, 0xAACC0020, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0,
                0, 128, 40, 0x7FFFFFFF, 16, 0, 0, 0, 0, 0, 0, 0 }))
                                                            << false;
        QTest::newRow("wmf old bitblt rows past the record") << wmf(wmr(
            0x0B23, Words { 0x0020, 0x00CC, 1, 2, 0, 0, 100, 100, 0, 0, 0, 2, 0x7FFF, 2, 0x0101 }))
                                                             << false;
        QTest::newRow("wmf palette counting more entries than it holds")
            << wmf(wmr(0x00F7, { 0x0300, 0xFFFF, 0, 0 })) << false;
        // Byte 40 is the first record's size, behind 22 and 18 bytes of headers. A WMF is refused
        // for this just as an EMF is.
        QByteArray wmfPast = wmf(wmfBrush(blue));
        qToLittleEndian(quint32(0x7FFFFFFF), wmfPast.data() + 22 + 18);
        QTest::newRow("wmf record past the file's end") << wmfPast << true;
        QTest::newRow("wmf polygon counting more points than it holds")
            << wmf(wmfBrush(blue) + wmr(0x0324, { 0x7FFF, 0, 0 })) << false;
        QTest::newRow("wmf polypolygon counts over the record")
            << wmf(wmfBrush(blue) + wmr(0x0538, { 2, 0x7FFF, 3, 0, 0 })) << false;
        QTest::newRow("emf small text counting more characters than it holds")
            << emf(emfFont(-40) + emr(108, { 10, 20, 0x7FFFFFFF, 0x300, 1, 0, 0, 0x7C7C7C7C }))
            << false;
        QTest::newRow("wmf escape longer than its record")
            << wmf(wmr(0x0626, { 0x000F, 0x7FFF, 0x4D57, 0x4346 })) << false;
        // The 34 bytes are exactly a comment's fields with no data behind them, while the piece
        // claims 0x7FFFFFFF bytes.
        QTest::newRow("wmf carried piece longer than its comment") << wmf(wmr(0x0626,
            Words { 0x000F, 34 }
                + words(dwords({ 0x43464D57, 1, 0x10000 }) + QByteArray(2, '\0')
                    + dwords({ 0, 1, 0x7FFFFFFF, 0, 0x7FFFFFFF }))))
                                                                   << false;
        // The piece itself is whole and only the total lies. The total may not be trusted for
        // setting memory aside, and since the pieces never reach it, nothing is drawn.
        QTest::newRow("wmf carried emf stated larger than the file")
            << wmf(wmfCarriedEmf(emf(emfBrush(red) + emfRect(0, 0, 100, 100)), 8192, 0x7FFFFFFF))
            << false;
        QTest::newRow("wmf region scans over the record")
            << wmf(wmr(0x06FF, { 0, 0, 0, 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 4, 0, 10 })) << false;
    }

    void boundsRecords()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, refused);
        // Holds no picture if the file was refused. For the others a picture is required, and its
        // pixel at (20, 20) must be white: the record was passed over and left no mark there.
        const std::optional<QImage> image = playOrRefuse(file);
        QCOMPARE(!image.has_value(), refused);
        if (image)
            QCOMPARE(QColor(image->pixel(20, 20)), QColor(Qt::white));
    }
};

// Supplies main() with the application object that fonts and painting need. The include after it
// brings in the code moc makes for the class, which a class with Q_OBJECT declared in a source
// file requires.
QTEST_MAIN(TestMetafilePlayer)
#include "tst_metafile_player.moc"
