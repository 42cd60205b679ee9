// SPDX-License-Identifier: GPL-2.0-or-later
// Our decoder of the bitmap family on bitmaps built byte by byte in the test, and on a few real
// files that other readers got wrong: the pixels it gives are stated as numbers.

#include "app/picture/bitmap_decoder.h"

#include <QFile>
#include <QList>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cstring>

// The fixtures name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using forms::decodeBitmap;
using forms::decodeBitmapRows;
using forms::decodePackedDib;

namespace {

// Feeds the decoder bitmaps, icons and packed DIBs assembled in memory and compares the pixels
// with values worked out beforehand. `Bitmap` lays out a single picture, `iconDib` turns one into
// an icon entry, and `iconFile` puts entries behind a directory. A slot ending in _data prepares
// rows of input and expected result, and the slot of the same name decodes each row, mostly
// comparing through `pixelsOf`. That list runs from the top row down, while the bits of a bitmap
// with positive height start with the bottom row. The tests share no state, and just those on real
// files read from this directory.
const QString fixtures = QStringLiteral(PICTURE_FIXTURES_DIR);

// Writes the low byte first by shifting, so the result does not depend on the byte order of the
// machine.
void put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xff)).append(char(v >> 8));
}
void put32(QByteArray& b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

// A bitmap as its writer would lay it out: file header (unless `dib`), info header of
// `headerSize` bytes (12 for OS/2 1.x), its masks, the colour table, `gap` bytes, the bits.
struct Bitmap
{
    // Written as it is into the first field, and it decides what follows: 12 means 16-bit width
    // and height, 16 ends after the bit depth, anything larger goes on with compression and sizes.
    quint32 headerSize = 40;
    qint32 width = 1;
    // A negative value marks a top-down picture, whose first row of bits is the top one.
    qint32 height = 1;
    quint16 bits = 24;
    quint32 compression = 0;
    QList<quint32> masks; // in the header from 52 bytes on, after a 40-byte one
    QList<QRgb> palette;
    // Not taken from `palette`, so a test can state a count or leave it at 0 with a table present.
    quint32 coloursUsed = 0;
    QByteArray pixels; // the bits, rows padded by the test
    // Zero bytes between the colour table and the bits. The file header's offset counts them; a
    // DIB has no such field, so there the caller must pass the offset.
    int gap = 0;
    bool dib = false;

    QByteArray bytes() const
    {
        QByteArray info;
        put32(info, headerSize);
        if (headerSize == 12) {
            put16(info, quint16(width));
            put16(info, quint16(height));
            put16(info, 1);
            put16(info, bits);
        } else {
            // The cast keeps the two's complement, so a height of -2 is stored as 0xFFFFFFFE and
            // read back as -2.
            put32(info, quint32(width));
            put32(info, quint32(height));
            put16(info, 1);
            put16(info, bits);
            if (headerSize > 16) {
                put32(info, compression);
                put32(info, quint32(pixels.size()));
                // Pixels per metre across and down: 2835 * 0.0254 is about 72 dots per inch.
                put32(info, 2835);
                put32(info, 2835);
                put32(info, coloursUsed);
                put32(info, 0);
                // At this point 40 bytes are written, so the masks land at offset 40 of the
                // header, where the larger headers keep them.
                for (int i = 0; i < masks.size() && headerSize > 40; ++i)
                    put32(info, masks[i]);
            }
        }
        // Fills the header up to its stated size. A 108-byte header with four masks has 56 bytes
        // by now and gets 52 zeros; one of 12, 16 or 40 bytes is already complete and gets none.
        info.append(QByteArray(qsizetype(headerSize) - info.size(), '\0'));
        // A 40-byte header has no room for masks, so they follow it and come before the colour
        // table.
        if (headerSize == 40)
            for (const quint32 mask : masks)
                put32(info, mask);
        // Colours are stored blue, green, red. The 12-byte header's table has three bytes a
        // colour, the others' a fourth, unused one.
        for (const QRgb c : palette) {
            info.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            if (headerSize != 12)
                info.append('\0');
        }
        info.append(QByteArray(gap, '\0'));
        if (dib)
            return info + pixels;
        QByteArray file("BM");
        // The file header is 14 bytes: the two letters, the file's size, a reserved field and, at
        // byte 10, the offset of the bits. For a 40-byte header without a table that offset is 14
        // + 40 = 54. Some tests overwrite the field at byte 10 to make it disagree.
        put32(file, quint32(14 + info.size() + pixels.size()));
        put32(file, 0);
        put32(file, quint32(14 + info.size()));
        return file + info + pixels;
    }
};

QByteArray row(std::initializer_list<int> bytes)
{
    QByteArray r;
    for (const int b : bytes)
        r.append(char(b));
    // Pads to a multiple of four: 3 bytes get 1 zero, 4 bytes get none, and no bytes stay empty.
    // The outer % 4 is what keeps a full row from gaining four more.
    r.append(QByteArray((4 - r.size() % 4) % 4, '\0'));
    return r;
}

QByteArray le32(quint32 v)
{
    QByteArray b;
    put32(b, v);
    return b;
}

// The image's pixels row by row from the top, as stored (premultiplied where it has alpha).
QList<QRgb> pixelsOf(const QImage& image)
{
    QList<QRgb> out;
    for (int y = 0; y < image.height(); ++y) {
        // Reads four bytes a pixel, so the image must be in a 32-bit format. Going line by line
        // keeps the result independent of how the image pads its rows.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        out.append(QList<QRgb>(line, line + image.width()));
    }
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing fixture ends the whole run, since comparing an empty file would only report a
    // misleading decoding error.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// An icon or cursor directory around DIB or PNG entries, each listed with the given size.
QByteArray iconFile(const QList<QPair<QSize, QByteArray>>& entries, quint16 type = 1)
{
    QByteArray file;
    put16(file, 0);
    put16(file, type);
    put16(file, quint16(entries.size()));
    // The data starts after the 6-byte directory header and 16 bytes for each entry, so at 22 for
    // a single one.
    quint32 offset = quint32(6 + 16 * entries.size());
    QByteArray data;
    for (const auto& [size, bytes] : entries) {
        // The listed size comes from the caller, not from the entry's DIB, so a test can make the
        // two disagree.
        file.append(char(size.width())).append(char(size.height())).append('\0').append('\0');
        put16(file, 1);
        // Every entry is listed with 32 bits whatever its DIB holds, so a choice by colour depth
        // can succeed only by reading the entry's own header.
        put16(file, 32);
        put32(file, quint32(bytes.size()));
        put32(file, offset);
        offset += quint32(bytes.size());
        data += bytes;
    }
    return file + data;
}

// An icon entry's DIB: a 40-byte header of twice the height, the colour table, the colour
// bits, then the AND mask rows (bottom-up, one bit a pixel).
QByteArray iconDib(qint32 width, qint32 height, quint16 bits, const QList<QRgb>& palette,
    const QByteArray& colourBits, const QByteArray& mask)
{
    // The doubled height covers the colour rows and the mask rows together. An empty `mask` still
    // leaves it doubled, which is how the entry without a mask is made.
    Bitmap b { .width = width,
        .height = 2 * height,
        .bits = bits,
        .palette = palette,
        .coloursUsed = quint32(palette.size()),
        .pixels = colourBits + mask,
        .dib = true };
    return b.bytes();
}

} // namespace

// QtTest calls a test slot once for each row of its _data slot, so a failure names the row.
class TestBitmapDecoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each channel of a bit field scaled to 8 bits as v * 255 / max, rounded, whatever its width
    // and place; the header sizes that carry masks; alpha only where a mask gives it.
    void bitFields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QRgb>("pixel"); // premultiplied where there is alpha
        // Makes a 1x1 picture whose single pixel is `value`. Compression 3 stands for bit fields,
        // with three or four masks; the rows on plain pixels pass 0 instead.
        const auto bitmap = [](quint16 bits, const QList<quint32>& masks, quint32 value,
                                quint32 headerSize = 40, quint32 compression = 3) {
            // Keeps the low bytes that the depth needs: at 16 bits two bytes of the value stay,
            // and two zeros below complete the row of four.
            QByteArray p = le32(value);
            p.truncate(bits / 8);
            return Bitmap { .headerSize = headerSize,
                .bits = bits,
                .compression = compression,
                .masks = masks,
                .pixels = row({}) + p + QByteArray(4 - bits / 8, '\0') }
                .bytes();
        };
        QTest::newRow("16-bit 5-5-5 without masks: white is 255")
            << bitmap(16, {}, 0x7fff, 40, 0) << qRgb(255, 255, 255);
        // 0x8410 holds 16, 32 and 16. 16 * 255 / 31 is 131.6 and 32 * 255 / 63 is 129.5, so
        // rounding gives 132 and 130, where cutting off would give 131 and 129.
        QTest::newRow("16-bit 5-6-5: 16/31, 32/63, 16/31")
            << bitmap(16, { 0xf800, 0x07e0, 0x001f }, 0x8410) << qRgb(132, 130, 132);
        // 0x1e is 01 111 0 in binary. The red value 1 of 3 gives 85, the full green gives 255, and
        // the blue bit is clear.
        QTest::newRow("16-bit 2-3-1: 1/3, 7/7, 0/1")
            << bitmap(16, { 0x30, 0x0e, 0x01 }, 0x1e) << qRgb(85, 255, 0);
        // A channel wider than 8 bits: 1 * 255 / 1023 rounds to 0. The 3 in the low three bits
        // becomes 765 / 7 = 109.3, so 109.
        QTest::newRow("16-bit 3-10-3: 7/7, 1/1023, 3/7")
            << bitmap(16, { 0xe000, 0x1ff8, 0x0007 }, 0xe00b) << qRgb(255, 0, 109);
        // 0x800003ff has the top bit of the 11-bit red set, 1024 of 2047, which is 127.6 and
        // rounds to 128. Its mask reaches bit 31, so it also covers masks that are negative as
        // signed numbers.
        QTest::newRow("32-bit 11-11-10: 1024/2047, 0, 1023/1023")
            << bitmap(32, { 0xffe00000, 0x001ffc00, 0x000003ff }, 0x800003ff) << qRgb(128, 0, 255);
        // 0x03ffffc0 gives red 1, all 18 green bits and blue 64. 64 * 255 / 127 is 128.504, just
        // over the half, hence 129.
        QTest::newRow("32-bit 7-18-7: 1/127, all, 64/127")
            << bitmap(32, { 0xfe000000, 0x01ffff80, 0x0000007f }, 0x03ffffc0) << qRgb(2, 255, 129);
        QTest::newRow("32-bit 10-10-10-2 in a V4 header: alpha 3/3")
            << bitmap(32, { 0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000 }, 0xfff00000, 108)
            << qRgba(255, 0, 0, 255);
        // The scale follows the mask's width: with one bit the maximum is 1, so a set bit is 1 *
        // 255 / 1.
        QTest::newRow("1-bit alpha of 5-5-5-1 in a V5 header is opaque, not 128")
            << bitmap(16, { 0x7c00, 0x03e0, 0x001f, 0x8000 }, 0xfc00, 124) << qRgba(255, 0, 0, 255);
        // 8 * 255 / 15 is exactly 136. The full red is then multiplied by that alpha, so the
        // stored red is 136 as well.
        QTest::newRow("4-bit alpha 8/15 of 4-4-4-4, premultiplied") << bitmap(16,
            { 0x0f00, 0x00f0, 0x000f, 0xf000 }, 0x8f00, 124) << qPremultiply(qRgba(255, 0, 0, 136));
        // The masks put red in the lowest byte, the reverse of the usual order, so a decoder that
        // assumes blue there would swap 0x11 and 0x33.
        QTest::newRow("52-byte header: masks in it, no alpha")
            << bitmap(32, { 0xff, 0xff00, 0xff0000 }, 0x00332211, 52) << qRgb(0x11, 0x22, 0x33);
        // With alpha 0 the premultiplied colour is 0 in every channel, so the 0x11, 0x22 and 0x33
        // do not survive.
        QTest::newRow("56-byte header: alpha mask in it, alpha 0")
            << bitmap(32, { 0xff0000, 0xff00, 0xff, 0xff000000 }, 0x00112233, 56) << QRgb(0);
        QTest::newRow("BI_ALPHABITFIELDS: four masks after a 40-byte header")
            << bitmap(32, { 0xff0000, 0xff00, 0xff, 0xff000000 }, 0xff112233, 40, 6)
            << qRgba(0x11, 0x22, 0x33, 255);
        // The fourth byte is 0 here. Taken for alpha, it would make the pixel invisible.
        QTest::newRow("BI_RGB 32-bit: the fourth byte is no alpha")
            << bitmap(32, {}, 0x00112233, 40, 0) << qRgb(0x11, 0x22, 0x33);
        // Compression 0 decides, not the presence of masks in the header.
        QTest::newRow("BI_RGB 32-bit in a V5 header with an alpha mask: still none") << bitmap(32,
            { 0xff0000, 0xff00, 0xff, 0xff000000 }, 0x00112233, 124, 0) << qRgb(0x11, 0x22, 0x33);
        // A mask without bits has the maximum 0, so the scaling formula would divide by zero; the
        // channel is expected to be 0.
        QTest::newRow("a zero mask gives 0 in its channel")
            << bitmap(16, { 0xff00, 0x00ff, 0 }, 0xff80) << qRgb(255, 128, 0);
    }

    void bitFields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QRgb, pixel);
        QString error;
        const QImage image = decodeBitmap(bytes, 1, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(image.size(), QSize(1, 1));
        QCOMPARE(pixelsOf(image).front(), pixel);
    }

    // Indexed depths and the header families, bottom-up and top-down; short, absent and
    // oversized colour tables; the bits where the file header's offset says.
    void indexedPictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRgb>>("pixels");
        const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
                   white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
        const QList<QRgb> four { red, green, blue, white };
        // The leftmost pixel is the highest bit. The first row given, 101, is the bottom one and
        // comes out as blue, red, blue; 010 is the top row and leads the expected list.
        QTest::newRow("1-bit, bottom-up")
            << Bitmap { .width = 3,
                   .height = 2,
                   .bits = 1,
                   .palette = { red, blue },
                   .pixels = row({ 0b10100000 }) + row({ 0b01000000 }) }
                   .bytes()
            << QSize(3, 2) << QList<QRgb> { red, blue, red, blue, red, blue };
        // The byte splits from the top into 00, 01, 10 and 11, so the pixels run through the
        // colour table in order.
        QTest::newRow("2-bit") << Bitmap { .width = 4,
            .bits = 2,
            .palette = four,
            .pixels = row({ 0b00011011 }) }
                                      .bytes()
                               << QSize(4, 1) << four;
        // The high nibble is the left pixel. With the negative height 0x01 is the top row, and the
        // list again equals the table.
        QTest::newRow("4-bit, top-down") << Bitmap { .width = 2,
            .height = -2,
            .bits = 4,
            .palette = four,
            .pixels = row({ 0x01 }) + row({ 0x23 }) }
                                                .bytes()
                                         << QSize(2, 2) << four;
        // Index 200 points far beyond the two stated colours; it must neither read the bits as
        // colours nor fail the picture.
        QTest::newRow("8-bit, an index past a short table is black")
            << Bitmap { .width = 3,
                   .bits = 8,
                   .palette = { red, green },
                   .coloursUsed = 2,
                   .pixels = row({ 1, 0, 200 }) }
                   .bytes()
            << QSize(3, 1) << QList<QRgb> { green, red, black };
        // The table takes 300 * 4 bytes, so the bits start at 14 + 40 + 1200 = 1254. With the
        // table held to 256 colours they would be looked for at 1078, still among the colours.
        QTest::newRow("8-bit, more colours listed than 256: the bits still where the offset says")
            << Bitmap { .width = 2,
                   .bits = 8,
                   .palette = QList<QRgb>(300, blue),
                   .coloursUsed = 300,
                   .pixels = row({ 0, 255 }) }
                   .bytes()
            << QSize(2, 1) << QList<QRgb> { blue, blue };
        // Four colours of three bytes put the bits at 14 + 12 + 12 = 38. Read with four bytes a
        // colour, each entry after the first would be shifted.
        QTest::newRow("OS/2 1.x header, 3-byte colours")
            << Bitmap { .headerSize = 12,
                   .width = 2,
                   .bits = 4,
                   .palette = four,
                   .pixels = row({ 0x32 }) }
                   .bytes()
            << QSize(2, 1) << QList<QRgb> { white, blue };
        // This header has no field for the number of colours. The bits start at byte 32 and the
        // table at 26, so the 6 bytes between hold two colours, not the 256 that 8 bits allow.
        Bitmap shortTable { .headerSize = 12,
            .width = 2,
            .bits = 8,
            .palette = { red, green },
            .pixels = row({ 1, 0 }) };
        QTest::newRow("OS/2 1.x, a table shorter than 256 before the bits")
            << shortTable.bytes() << QSize(2, 1) << QList<QRgb> { green, red };
        // The 16-byte header ends before the compression field, which must then count as none. The
        // 64-byte one goes on with zeros after its first 40 bytes. Both have four-byte colours,
        // unlike the 12-byte header.
        for (const quint32 size : { 16, 64 })
            QTest::addRow("OS/2 2.x, %u-byte header", size)
                << Bitmap { .headerSize = size,
                       .width = 2,
                       .bits = 8,
                       .palette = four,
                       .pixels = row({ 3, 2 }) }
                       .bytes()
                << QSize(2, 1) << QList<QRgb> { white, blue };
        // The bits start at 14 + 40 + 16 + 12 = 82. Read straight after the four colours, at 70,
        // both pixels would be index 0, red.
        QTest::newRow("bits after a gap, where the offset says")
            << Bitmap { .width = 2, .bits = 8, .palette = four, .pixels = row({ 1, 2 }), .gap = 12 }
                   .bytes()
            << QSize(2, 1) << QList<QRgb> { green, blue };
        QByteArray early = Bitmap { .width = 2,
            .bits = 8,
            .palette = four,
            .coloursUsed = 4,
            .pixels = row({ 3, 1 }) }
                               .bytes();
        // 54 is the end of the headers, where the table begins. Its four stated colours reach to
        // 70, so the offset cannot be right and the table's length wins.
        qToLittleEndian<quint32>(54, early.data() + 10);
        QTest::newRow("an offset inside a table of stated length: the bits follow the table")
            << early << QSize(2, 1) << QList<QRgb> { white, green };
        // The input begins with the info header, without the letters BM, so the bits can be placed
        // only from the header and the stated number of colours.
        QTest::newRow("no file header") << Bitmap { .width = 2,
            .bits = 8,
            .palette = four,
            .coloursUsed = 4,
            .pixels = row({ 2, 1 }),
            .dib = true }
                                               .bytes()
                                        << QSize(2, 1) << QList<QRgb> { blue, green };
        // One row of two is present. Rows run from the bottom, so that one is the lower row and
        // the missing one the upper.
        QTest::newRow("24-bit, rows cut short: what is missing is black")
            << Bitmap { .width = 2, .height = 2, .pixels = row({ 0, 0, 255, 0, 255, 0 }) }.bytes()
            << QSize(2, 2) << QList<QRgb> { black, black, red, green };
    }

    void indexedPictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QList<QRgb>, pixels);
        QString error;
        // The size announced before decoding must already be the final one, positive also for a
        // top-down picture with its negative height.
        const std::optional<forms::BitmapProbe> probe
            = forms::probeBitmap(bytes, bytes.size(), &error);
        QVERIFY2(probe, qPrintable(error));
        QCOMPARE(probe->size, size);
        const QImage image = decodeBitmap(bytes, 1, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        // A picture without alpha must come in the opaque format, not in one with alpha that
        // happens to be 255.
        QCOMPARE(image.format(), QImage::Format_RGB32);
        QCOMPARE(pixelsOf(image), pixels);
    }

    // Run-length bits: runs, literals padded to 16 bits, end of line, delta, end of bitmap; what
    // they never reach is the first colour; what lies past the width is dropped.
    void runLengths_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QRgb>>("pixels");
        const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
                   white = qRgb(255, 255, 255);
        const QList<QRgb> four { red, green, blue, white };
        // Makes 4x2 pictures. `row` pads the whole code stream to a multiple of four, so up to
        // three zero bytes can follow the last code.
        const auto rle = [&](quint32 compression, quint16 bits, std::initializer_list<int> codes) {
            return Bitmap { .width = 4,
                .height = 2,
                .bits = bits,
                .compression = compression,
                .palette = four,
                .pixels = row(codes) }
                .bytes();
        };
        // Bottom row first: a literal of three, padded, and a run of one; top row: a delta past
        // two pixels, a run of two.
        QTest::newRow("RLE8: run, literal, end of line, delta, end of bitmap")
            << rle(1, 8, { 0, 3, 2, 3, 1, 0, 1, 0, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1 })
            << QList<QRgb> { red, red, white, white, blue, white, green, red };
        // The run of nine fills the four pixels of the bottom row and loses the other five. If
        // they went on into the next row, the green run would not start at its left edge.
        QTest::newRow("RLE8: a run past the width is dropped, the next row stays")
            << rle(1, 8, { 9, 3, 0, 0, 2, 1, 0, 1 })
            << QList<QRgb> { green, green, red, red, white, white, white, white };
        // The run 4, 0x12 alternates 1, 2, 1, 2. The literal of three takes the nibbles 3, 0 and 1
        // from two bytes, and the last nibble is filler; the top row's fourth pixel is never
        // written and stays red.
        QTest::newRow("RLE4: nibbles alternate in runs and literals")
            << rle(2, 4, { 4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1 })
            << QList<QRgb> { white, red, green, red, green, blue, green, blue };
        // The literal announces five pixels, but with the padding only four bytes follow. It is
        // expected to draw nothing at all, or its first index, 1, would show as green.
        QTest::newRow("RLE8: cut off in a literal, the rest is the first colour") << rle(
            1, 8, { 1, 2, 0, 5, 1 }) << QList<QRgb> { red, red, red, red, blue, red, red, red };
    }

    void runLengths()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QRgb>, pixels);
        QString error;
        const QImage image = decodeBitmap(bytes, 1, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(pixelsOf(image), pixels);
        // Run-length bits are decoded at full size only.
        QVERIFY(!forms::probeBitmap(bytes, bytes.size(), &error)->reducible);
    }

    // Icon entries: the AND mask at every depth, a 32-bit entry's alpha, the mask of a 32-bit
    // entry without any alpha, the entry chosen by its own header over the directory.
    void icons_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRgb>>("pixels"); // premultiplied
        const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
        // 2x2, AND mask: top row's left pixel and bottom row's right pixel transparent.
        const QByteArray mask = row({ 0x40 }) + row({ 0x80 });
        // The colours under the mask are all red, so the two clear pixels can come from the mask
        // alone. Read top-down, the mask would clear the other two and give red, 0, 0, red.
        const QList<QRgb> masked { 0, red, red, 0 };
        // Index 1 is red and index 0 blue, so a wrong index shows as blue and a wrong mask as a
        // wrong alpha.
        QTest::newRow("1-bit entry with its mask") << iconFile(
            { { { 2, 2 }, iconDib(2, 2, 1, { blue, red }, row({ 0xc0 }) + row({ 0xc0 }), mask) } })
                                                   << QSize(2, 2) << masked;
        QTest::newRow("4-bit entry with its mask") << iconFile(
            { { { 2, 2 }, iconDib(2, 2, 4, { blue, red }, row({ 0x11 }) + row({ 0x11 }), mask) } })
                                                   << QSize(2, 2) << masked;
        QTest::newRow("8-bit entry with its mask") << iconFile(
            { { { 2, 2 }, iconDib(2, 2, 8, { blue, red }, row({ 1, 1 }) + row({ 1, 1 }), mask) } })
                                                   << QSize(2, 2) << masked;
        QTest::newRow("24-bit entry with its mask") << iconFile({ { { 2, 2 },
            iconDib(2, 2, 24, {}, row({ 0, 0, 255, 0, 0, 255 }) + row({ 0, 0, 255, 0, 0, 255 }),
                mask) } }) << QSize(2, 2) << masked;
        // A half transparent and an opaque red, as blue, green, red, alpha bytes. One alpha that
        // is not zero is enough to make the channel count.
        const QByteArray alphaRow = le32(0x80ff0000) + le32(0xffff0000);
        // The mask bits are set for both pixels, so applying the mask would clear the whole entry.
        QTest::newRow("32-bit entry: its alpha, the mask ignored")
            << iconFile({ { { 2, 1 }, iconDib(2, 1, 32, {}, alphaRow, row({ 0xc0 })) } })
            << QSize(2, 1) << QList<QRgb> { qPremultiply(0x80ff0000), 0xffff0000 };
        // Both alpha bytes are 0, which taken literally would hide everything. The mask 0x40
        // clears the second pixel, and the first must come out opaque.
        QTest::newRow("32-bit entry with no alpha at all: the mask decides")
            << iconFile({ { { 2, 1 },
                   iconDib(2, 1, 32, {}, le32(0xff0000) + le32(0xff), row({ 0x40 })) } })
            << QSize(2, 1) << QList<QRgb> { 0xffff0000, 0 };
        // The header still states twice the height, but the data ends after the colour row.
        QTest::newRow("entry without its mask: opaque")
            << iconFile({ { { 2, 1 }, iconDib(2, 1, 8, { blue, red }, row({ 1, 0 }), {}) } })
            << QSize(2, 1) << QList<QRgb> { red, blue };
        // Each entry has a colour of its own, blue, red or green, so the decoded pixels tell which
        // entry was chosen.
        const QByteArray small = iconDib(1, 1, 8, { blue }, row({ 0 }), row({ 0 }));
        const QByteArray large = iconDib(2, 1, 8, { red }, row({ 0, 0 }), row({ 0 }));
        const QByteArray largeDeep
            = iconDib(2, 1, 24, {}, row({ 0, 255, 0, 0, 255, 0 }), row({ 0 }));
        QTest::newRow("the largest entry, listed last")
            << iconFile({ { { 1, 1 }, small }, { { 2, 1 }, large } }) << QSize(2, 1)
            << QList<QRgb> { red, red };
        // The deeper entry stands in the middle, so neither taking the first nor taking the last
        // entry gives green. The directory says 32 bits for all three, so 24 against 8 is known
        // from their headers alone.
        QTest::newRow("of equal sizes, the most colours")
            << iconFile({ { { 2, 1 }, large }, { { 2, 1 }, largeDeep }, { { 1, 1 }, small } })
            << QSize(2, 1) << QList<QRgb> { qRgb(0, 255, 0), qRgb(0, 255, 0) };
        // The directory calls the 1x1 entry 64x64 and the 2x1 entry 1x1. Trusting it would give
        // one blue pixel.
        QTest::newRow("a directory size that disagrees: the entry's own")
            << iconFile({ { { 64, 64 }, small }, { { 1, 1 }, large } }) << QSize(2, 1)
            << QList<QRgb> { red, red };
        QTest::newRow("a cursor (type 2)")
            << iconFile({ { { 2, 1 }, large } }, 2) << QSize(2, 1) << QList<QRgb> { red, red };
    }

    void icons()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QList<QRgb>, pixels);
        QString error;
        const QImage image = decodeBitmap(bytes, 1, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        // Icons come in the format with alpha even when each pixel is opaque, so callers can treat
        // them alike.
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(image.size(), size);
        QCOMPARE(pixelsOf(image), pixels);
    }

    // Real files that other readers shift, wrap or refuse (kept in fixtures/, provenance in its
    // README), checked at a few pixels against Pillow's and the suite's reference.
    void realFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRgb>("pixel");
        QTest::newRow("OS/2 1.x short palette: not shifted")
            << "bmp-os2-short-palette-127x64.bmp" << QPoint(0, 0) << qRgb(255, 0, 0);
        // The picture is 127x64, so this is its last pixel. An error that grows from row to row
        // shows here even when the first pixel is right.
        QTest::newRow("OS/2 1.x short palette: the far corner")
            << "bmp-os2-short-palette-127x64.bmp" << QPoint(126, 63) << qRgb(102, 85, 102);
        QTest::newRow("V5 icon entry with an ICC profile: not wrapped")
            << "ico-v5-icc-profile-127x64.ico" << QPoint(0, 0) << qRgb(255, 0, 0);
        // As bmpsuite's reference of the same picture (g/rgb24.bmp) has it.
        QTest::newRow("V5 icon entry with an ICC profile: no mask read from the profile")
            << "ico-v5-icc-profile-127x64.ico" << QPoint(20, 32) << qRgb(125, 165, 165);
        QTest::newRow("V5 icon entry with an ICC profile: the far corner")
            << "ico-v5-icc-profile-127x64.ico" << QPoint(126, 63) << qRgb(96, 96, 126);
        QTest::newRow("24-bit icon: its mask makes the corner transparent")
            << "ico-24bit-mask-32x32.ico" << QPoint(0, 0) << QRgb(0);
        QTest::newRow("24-bit icon: the middle opaque")
            << "ico-24bit-mask-32x32.ico" << QPoint(16, 16) << qRgb(153, 153, 153);
    }

    void realFiles()
    {
        QFETCH(QString, file);
        QFETCH(QPoint, at);
        QFETCH(QRgb, pixel);
        const QByteArray bytes = readAll(fixtures + '/' + file);
        QString error;
        const QImage image = decodeBitmap(bytes, 1, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        // Compared as hexadecimal text, so that a failure prints the channels in readable form
        // instead of one decimal number.
        QCOMPARE(QString::number(image.pixel(at), 16), QString::number(pixel, 16));
    }

    // The V5 entry's colour profile lies where its AND mask would be: it is no mask, and no
    // pixel turns transparent.
    void iconProfileIsNoMask()
    {
        QString error;
        const QImage image
            = decodeBitmap(readAll(fixtures + "/ico-v5-icc-profile-127x64.ico"), 1, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        const QList<QRgb> pixels = pixelsOf(image);
        // Checks the whole picture, since profile bytes taken for a mask could clear pixels that
        // the few sampled points in realFiles miss.
        QCOMPARE(
            std::count_if(pixels.begin(), pixels.end(), [](QRgb p) { return qAlpha(p) != 255; }),
            0);
    }

    // Bits reduced by a whole factor as they are read: each pixel the mean of its block, the
    // last blocks partial.
    void reducesWhileDecoding()
    {
        // 3x2, 24-bit, bottom-up: top row 0, 100, 200 grey; bottom row 50, 150, 250 grey.
        const auto grey = [](int v) { return QByteArray(3, char(v)); };
        // Three pixels of three bytes make 9, so each row ends with three zeros. They are written
        // out because `row` would pad just the values given to it.
        const QByteArray bytes = Bitmap { .width = 3,
            .height = 2,
            .pixels = row({}) + grey(50) + grey(150) + grey(250) + QByteArray(3, '\0') + grey(0)
                + grey(100) + grey(200) + QByteArray(3, '\0') }
                                     .bytes();
        QString error;
        const QImage half = decodeBitmap(bytes, 2, &error);
        QVERIFY2(!half.isNull(), qPrintable(error));
        QCOMPARE(half.size(), QSize(2, 1));
        // The left block is (0 + 100 + 50 + 150) / 4 = 75. The right one has a single column, (200
        // + 250) / 2 = 225; divided by four it would come out far too dark.
        QCOMPARE(pixelsOf(half), (QList<QRgb> { qRgb(75, 75, 75), qRgb(225, 225, 225) }));
        const QImage eighth = decodeBitmap(bytes, 8, &error);
        // All six pixels fall into one block: 750 / 6 = 125.
        QCOMPARE(pixelsOf(eighth), QList<QRgb> { qRgb(125, 125, 125) });
    }

    // Every reduction of a larger bitmap, read whole or a block of rows at a time: each pixel
    // the rounded mean of its block of the full-size picture (missing bytes black).
    void reducedIsEachBlocksMean_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cut"); // bytes cut off the file's end
        const auto noise = [](int width, int height, int bits) {
            // The bytes of a row rounded up to whole 32-bit units: 13 pixels of 24 bits are 312
            // bits, so 40 bytes, of which 39 hold pixels. The padding gets noise as well, so using
            // it as colour changes the result.
            const int stride = (width * bits + 31) / 32 * 4;
            QByteArray pixels(qsizetype(stride) * std::abs(height), '\0');
            // A fixed formula instead of random numbers, so that a failure can be repeated.
            // Neighbouring bytes differ widely, which exposes swapped channels and shifted rows.
            for (qsizetype i = 0; i < pixels.size(); ++i)
                pixels[i] = char((i * 7919 + i / 5 * 31) % 251);
            return pixels;
        };
        for (const int bits : { 24, 32 }) {
            for (const int height : { 11, -11 }) { // bottom-up, top-down
                const QByteArray name = QByteArray::number(bits) + "-bit, "
                    + (height > 0 ? "bottom-up" : "top-down") + ", 13x11";
                const QByteArray bytes = Bitmap { .width = 13,
                    .height = height,
                    .bits = quint16(bits),
                    .pixels = noise(13, height, bits) }
                                             .bytes();
                QTest::newRow(name.constData()) << bytes << 0;
                // With 24 bits a row has 40 bytes, so 50 takes the last row and 10 bytes of the
                // one before. With 32 bits a row has 52, and the cut leaves 2 bytes, half a pixel.
                QTest::newRow((name + ", cut inside a row").constData()) << bytes << 50;
            }
        }
        // Every block is narrower than the factor. At 8 the nine rows give two pixels, the second
        // from a single source pixel.
        QTest::newRow("24-bit, one column")
            << Bitmap { .width = 1, .height = 9, .pixels = noise(1, 9, 24) }.bytes() << 0;
    }

    void reducedIsEachBlocksMean()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, cut);
        bytes.chop(cut);
        QString error;
        const QImage full = decodeBitmap(bytes, 1, &error);
        QVERIFY2(!full.isNull(), qPrintable(error));
        // Copies what is there and returns its length: less than asked for near the end, and 0
        // beyond it. This is how the decoder learns that a file was cut short.
        const forms::BitmapReader read = [&bytes](qint64 at, char* into, qint64 length) {
            const qint64 n = std::clamp<qint64>(bytes.size() - at, 0, length);
            std::memcpy(into, bytes.constData() + at, size_t(n));
            return n;
        };
        for (const int d : { 2, 4, 8 }) {
            // Rounded up, so partial blocks at the right and bottom get a pixel: 13x11 becomes
            // 7x6, 4x3 and 2x2 for the three factors.
            QImage want((full.width() + d - 1) / d, (full.height() + d - 1) / d, full.format());
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x) {
                    int n = 0, r = 0, g = 0, b = 0;
                    // The limits stop at the picture's edge, and `n` counts the pixels really
                    // visited. The last block of 13x11 at 8 has 5 * 3 = 15 of them, not 64.
                    for (int v = y * d; v < std::min(full.height(), y * d + d); ++v)
                        for (int u = x * d; u < std::min(full.width(), x * d + d); ++u, ++n) {
                            const QRgb p = full.pixel(u, v);
                            r += qRed(p), g += qGreen(p), b += qBlue(p);
                        }
                    // Adding half the count before dividing rounds to the nearest: a sum of 302
                    // over 4 pixels is 75.5 and gives 76.
                    want.setPixel(x, y, qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
                }
            QCOMPARE(decodeBitmap(bytes, d, &error), want);
            // The first 60 bytes hold the 54 bytes of headers and 6 bytes of bits, so the rows
            // have to come through `read`. Both ways must give the same picture.
            QCOMPARE(decodeBitmapRows(bytes.left(60), bytes.size(), read, d, &error), want);
        }
    }

    // A packed DIB from a metafile record: the bits after the colour table, or at the offset
    // given; refused with a reason when it cannot be read.
    void packedDib()
    {
        const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
        // The bits follow 40 bytes of header and two colours of four bytes, at 48. Index 1 comes
        // first, so the expected order is blue, red.
        const Bitmap plain { .width = 2,
            .bits = 8,
            .palette = { red, blue },
            .coloursUsed = 2,
            .pixels = row({ 1, 0 }),
            .dib = true };
        QCOMPARE(pixelsOf(decodePackedDib(plain.bytes())), (QList<QRgb> { blue, red }));
        Bitmap gap = plain;
        gap.gap = 8;
        // The offset counts from the start of the DIB, not of a file: header, table and gap make
        // 56.
        QCOMPARE(pixelsOf(decodePackedDib(gap.bytes(), 40 + 8 + 8)), (QList<QRgb> { blue, red }));
        QString error;
        // The whole DIB is 60 bytes long, so 4000 lies outside it. The wording is checked too,
        // which tells this refusal from the one for an offset that is too small.
        QVERIFY(decodePackedDib(gap.bytes(), 4000, &error).isNull());
        QVERIFY2(error.contains("past the end"), qPrintable(error));
        QVERIFY(decodePackedDib(plain.bytes(), 20, &error).isNull());
        QVERIFY2(error.contains("inside its header"), qPrintable(error));
    }

    // What cannot be read is refused with the reason, before anything is allocated.
    void refuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown header size")
            << Bitmap { .headerSize = 44, .pixels = row({ 0, 0, 0 }) }.bytes() << "header size 44";
        QTest::newRow("width 0") << Bitmap { .width = 0 }.bytes() << "invalid size (0x1)";
        QTest::newRow("height 0") << Bitmap { .height = 0 }.bytes() << "invalid size (1x0)";
        QTest::newRow("3 bits a pixel") << Bitmap { .bits = 3 }.bytes() << "bits per pixel (3)";
        QTest::newRow("RLE8 at 4 bits")
            << Bitmap { .bits = 4, .compression = 1 }.bytes() << "run-length compression at 4";
        QTest::newRow("bit fields at 24 bits")
            << Bitmap { .compression = 3, .masks = { 1, 2, 4 } }.bytes() << "bit fields at 24";
        QTest::newRow("a JPEG inside") << Bitmap { .bits = 0, .compression = 4 }.bytes() << "JPEG";
        // 400 million pixels, refused for the size alone. The rows below stay under 256 million,
        // so they need the comparison with the file's length.
        QTest::newRow("over 256 megapixels")
            << Bitmap { .width = 20000, .height = 20000 }.bytes() << "megapixel limit";
        // There are no bits at all here. Compressed pictures have no fixed length, so this shows
        // that they are checked against the size of the data too.
        QTest::newRow("a few bytes claiming 64 megapixels")
            << Bitmap { .width = 8000, .height = 8000, .bits = 8, .compression = 1 }.bytes()
            << "bytes cannot hold";
        // One row needs 655360 * 3 = 1966080 bytes, so the 10000 given do not fill even the first.
        // Missing rows are normally shown black, but not when so little is there.
        QTest::newRow("10 KB of uncompressed bits claiming 42 megapixels")
            << Bitmap { .width = 655360, .height = 64, .pixels = QByteArray(10000, '\0') }.bytes()
            << "bytes cannot hold";
        // A row is 2048 bytes and the picture needs 16 MB; 20000 bytes are fewer than ten of its
        // 8192 rows.
        QTest::newRow("20 KB of 1-bit bits claiming 128 megapixels") << Bitmap { .width = 16384,
            .height = 8192,
            .bits = 1,
            .palette = { 0, 0 },
            .pixels = QByteArray(20000, '\0') }
                                                                            .bytes()
                                                                     << "bytes cannot hold";
        QByteArray offset = Bitmap { .pixels = row({ 0, 0, 0 }) }.bytes();
        // Byte 10 of the file header holds the offset of the bits. The file is 58 bytes long.
        qToLittleEndian<quint32>(1000, offset.data() + 10);
        QTest::newRow("bits past the end") << offset << "past the end of the file";
        // 30 bytes are the file header and the first 16 bytes of a 40-byte info header.
        QTest::newRow("header cut short") << Bitmap {}.bytes().left(30) << "cut short";
        QTest::newRow("icon with no readable entry")
            << iconFile({ { { 1, 1 }, QByteArray(8, 'x') } }) << "header size";
    }

    void refuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString error;
        // The probe must refuse by itself, because callers rely on it before they decode.
        QVERIFY(!forms::probeBitmap(bytes, bytes.size(), &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // Without this, the first message could satisfy the check on the second call even if that
        // call gave no reason.
        error.clear();
        QVERIFY(decodeBitmap(bytes, 1, &error).isNull());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
};

// Images and byte arrays work without an application object, so none is created.
QTEST_APPLESS_MAIN(TestBitmapDecoder)
#include "tst_bitmap_decoder.moc"
