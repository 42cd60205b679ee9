// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF decoder: every GIF draws exactly as Qt's GIF reader drew it before, whether the
// decoder takes the file (the plain case, which must be the common one) or leaves it to Qt's
// reader (broken, cut short or unusual files).

#include "app/forms/error.h"
#include "app/picture/gif_decoder.h"
#include "app/picture/picture.h"
#include "tests/support/qt_gif.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gif_lib.h>

namespace {

// A GIF written code by code, so that any stream can be made: codes are packed at the width
// a decoder reads them at.
class GifWriter
{
public:
    explicit GifWriter(int minimumCodeSize)
        : minimum_(minimumCodeSize)
    {
        // The stream opens with a clear code. width_ is still 0 here, so put() falls back to the
        // starting width of minimum_ + 1 bits.
        clear();
    }

    int clearCode() const { return 1 << minimum_; }
    int next() const { return next_; }

    void clear()
    {
        // The clear code goes out before the reset because a decoder still reads it at the old
        // width. Only after it do the codes narrow again and the table empty. The first free code
        // is two past the clear code, as the end code lies between: with a minimum of 3, clear is
        // 8, end is 9 and next_ starts at 10.
        put(1 << minimum_);
        width_ = minimum_ + 1;
        next_ = (1 << minimum_) + 2;
        first_ = true;
    }
    // Written at the current width; it makes no table entry, so next_ stays as it is.
    void end() { put((1 << minimum_) + 1); }
    void code(int value)
    {
        put(value);
        // A decoder adds an entry for each code but the first after a clear, which has no previous
        // string to extend. The width grows as soon as next_ no longer fits: with a minimum of 3,
        // the seventh code takes next_ from 15 to 16, and the eighth is written in 5 bits. At 4096
        // entries the table is full and the width stays at 12.
        if (!first_ && next_ < 4096 && ++next_ == 1 << width_ && width_ < 12)
            ++width_;
        first_ = false;
    }
    // Each index a literal, with a clear before the table would widen the codes.
    void literals(const QList<int>& indices)
    {
        for (const int i : indices) {
            // Tests one entry ahead, so that the clear itself still goes out at the starting
            // width. With a minimum of 3 that gives six literals between clears, next_ having
            // reached 15.
            if (next_ + 1 >= 1 << width_)
                clear();
            code(i);
        }
    }
    // The data as sub-blocks, with the block terminator.
    QByteArray blocks()
    {
        // Works on a copy, with the bits still held padded by zeros to a last byte, so the
        // writer's own state is unchanged.
        QByteArray bytes = data_;
        if (held_ > 0)
            bytes.append(char(bits_));
        QByteArray out;
        // A sub-block's length is a single byte, hence pieces of at most 255. A length of 0 would
        // end the data, and the loop makes no empty piece.
        for (qsizetype at = 0; at < bytes.size(); at += 255) {
            const QByteArray piece = bytes.mid(at, 255);
            out.append(char(piece.size())).append(piece);
        }
        return out.append('\0');
    }

private:
    void put(int value)
    {
        // Codes are packed from the lowest bit up, each above the bits already held. Fewer than 8
        // bits are left over between calls, so even a 12-bit code fits in the 32 bits.
        bits_ |= quint32(value) << held_;
        held_ += width_ ? width_ : minimum_ + 1;
        while (held_ >= 8) {
            data_.append(char(bits_ & 0xff));
            bits_ >>= 8;
            held_ -= 8;
        }
    }

    int minimum_;
    int width_ = 0;
    int next_ = 0;
    bool first_ = true;
    QByteArray data_;
    quint32 bits_ = 0;
    int held_ = 0;
};

void appendLe16(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}

// A colour table of 2^bits entries, each a distinct colour.
QByteArray colourTable(int bits)
{
    QByteArray table;
    // 37 is odd, so i * 37 stays distinct in its low byte for all 256 possible entries.
    for (int i = 0; i < 1 << bits; ++i)
        table.append(char(i * 37)).append(char(255 - i)).append(char(i * 11 + 5));
    return table;
}

// How a test GIF is laid out: its frame, screen, tables and data.
struct GifLayout
{
    QSize size { 13, 9 };
    QSize screen {}; // empty: the frame's size
    QPoint at {};
    int globalBits = 3; // a table of 2^bits entries; 0: none
    int localBits = 0;
    int transparent = -1; // a graphic control block with this index
    bool interlaced = false;
    int codeSize = 3;
    // The frame's data; by default each pixel a literal, (x + 3y) modulo the table's size + 2,
    // so that indices past the table are drawn too.
    std::function<QByteArray(const GifLayout&)> data {};
};

QByteArray literalData(const GifLayout& layout)
{
    GifWriter lzw(layout.codeSize);
    QList<int> indices;
    // At least 2, so that with no table at all the indices still run from 0 to 3.
    const int colours = std::max(2, 1 << std::max(layout.globalBits, layout.localBits));
    // The cap keeps each index below the clear code, which is 1 << codeSize; a larger one would be
    // read as a command or a string. With a table of 4 and code size 8 the indices run from 0 to
    // 5, so 4 and 5 lie past the table.
    for (int y = 0; y < layout.size.height(); ++y)
        for (int x = 0; x < layout.size.width(); ++x)
            indices << std::min((x + 3 * y) % (colours + 2), (1 << layout.codeSize) - 1);
    lzw.literals(indices);
    lzw.end();
    return lzw.blocks();
}

QByteArray gifFile(const GifLayout& layout)
{
    const QSize screen = layout.screen.isEmpty() ? layout.size : layout.screen;
    QByteArray gif("GIF89a");
    appendLe16(gif, screen.width());
    appendLe16(gif, screen.height());
    // The flag 0x80 says that a table follows, and the low three bits hold its bits less one: 3 is
    // stored as 2 and means 8 entries. With this byte and the two zeros after it the header is 13
    // bytes long, an offset the damaged files below rely on.
    gif.append(char(layout.globalBits ? 0x80 | (layout.globalBits - 1) : 0))
        .append('\0')
        .append('\0');
    if (layout.globalBits)
        gif.append(colourTable(layout.globalBits));
    // The length is given because the literal holds zero bytes, at which append() would otherwise
    // stop. The 4 counts the bytes up to the index: the flag for transparency, two of delay and
    // the index itself.
    if (layout.transparent >= 0)
        gif.append("\x21\xf9\x04\x01\x00\x00", 6).append(char(layout.transparent)).append('\0');
    gif.append(',');
    appendLe16(gif, layout.at.x());
    appendLe16(gif, layout.at.y());
    appendLe16(gif, layout.size.width());
    appendLe16(gif, layout.size.height());
    gif.append(char(
        (layout.localBits ? 0x80 | (layout.localBits - 1) : 0) | (layout.interlaced ? 0x40 : 0)));
    if (layout.localBits)
        gif.append(colourTable(layout.localBits));
    gif.append(char(layout.codeSize));
    gif.append(layout.data ? layout.data(layout) : literalData(layout));
    return gif.append(';');
}

// A picture compressed by giflib's own encoder: real LZW strings, repeats and all.
QByteArray giflibEncoded(QSize size, bool interlaced, int transparent)
{
    QByteArray out;
    // giflib hands its output to this function, which finds the array through UserData, the first
    // argument of EGifOpen. It returns the full length, as giflib takes a shorter count for a
    // failed write.
    const OutputFunc write = [](GifFileType* gif, const GifByteType* bytes, int length) {
        static_cast<QByteArray*>(gif->UserData)
            ->append(reinterpret_cast<const char*>(bytes), length);
        return length;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write, &error);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = { GifByteType(i), GifByteType(255 - i), GifByteType(i * 7) };
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, map);
    if (transparent >= 0) {
        const GifByteType control[4] = { 1, 0, 0, GifByteType(transparent) };
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, 0, 0, size.width(), size.height(), interlaced, nullptr);
    std::vector<GifPixelType> row(size_t(size.width()));
    QList<int> rows;
    for (int y = 0; y < size.height(); ++y)
        rows << y;
    // giflib only sets the interlace flag and writes lines in the order they come, so the rows
    // must be sent in pass order. Nine rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7.
    if (interlaced) {
        rows.clear();
        constexpr std::pair<int, int> passes[] = { { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } };
        for (const auto& [first, step] : passes)
            for (int y = first; y < size.height(); y += step)
                rows << y;
    }
    for (const int y : rows) {
        // Runs, gradients and repeats, as a picture has them.
        for (int x = 0; x < size.width(); ++x)
            row[size_t(x)] = GifPixelType((x / 5 + y / 3) % 7 == 0 ? 0 : (x * y / 9) % 200);
        EGifPutLine(gif, row.data(), size.width());
    }
    // Closing writes the file's trailer through the callback and frees gif, so it comes before out
    // is returned. The colour map was made here and is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

} // namespace

// Each data row runs once through the test below, which checks the pixels and also which decoder
// took the file.
class TestGifDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsAsQtsReader_data()
    {
        QTest::addColumn<QByteArray>("gif");
        QTest::addColumn<bool>("decodedDirectly"); // false: left to Qt's reader
        const auto row = [](const char* name, const GifLayout& layout, bool direct) {
            QTest::newRow(name) << gifFile(layout) << direct;
        };
        row("indices past the table: white with alpha 0, one past it too", {}, true);
        row("transparent index", { .transparent = 2 }, true);
        row("transparent index past the table", { .transparent = 9 }, true);
        row("no colour table: black, white past its size", { .globalBits = 0 }, true);
        // The indices run up to 7 while the local table has 4 entries, so 4 to 7 lie past it
        // though the global table has them.
        row("local table over the global one", { .localBits = 2 }, true);
        row("code size 8, table of 4", { .globalBits = 2, .codeSize = 8 }, true);
        row("code size 2", { .globalBits = 1, .codeSize = 2 }, true);
        row("screen 0x0: the frame's size", { .screen = { 0, 0 } }, true);
        // Of these heights, only 3 and 4 are expected to go to Qt's reader.
        for (const int rows : { 1, 2, 3, 4, 5, 8, 9, 17 }) {
            const QByteArray name = "interlaced, " + QByteArray::number(rows) + " rows";
            QTest::newRow(name.constData())
                << gifFile({ .size = { 7, rows }, .interlaced = true }) << (rows != 3 && rows != 4);
        }
        row("interlaced, 4 rows, transparent",
            { .size = { 7, 4 }, .transparent = 1, .interlaced = true }, false);
        QTest::newRow("giflib's LZW") << giflibEncoded({ 203, 151 }, false, -1) << true;
        QTest::newRow("giflib's LZW, interlaced") << giflibEncoded({ 203, 151 }, true, -1) << true;
        QTest::newRow("giflib's LZW, transparent") << giflibEncoded({ 97, 61 }, false, 0) << true;

        // Left to Qt's reader.
        row("frame smaller than the screen", { .screen = { 20, 12 } }, false);
        row("frame away from the corner", { .screen = { 20, 12 }, .at = { 3, 2 } }, false);
        row("code size 1", { .globalBits = 1, .codeSize = 1 }, false);
        row("code size 9", { .globalBits = 1, .codeSize = 9 }, false);
        // Turns a list of writer calls into a layout's data function. The writer has already put
        // the first clear, so each sequence starts with an empty table.
        const auto codes = [](const std::function<void(GifWriter&)>& write) {
            return [write](const GifLayout& layout) {
                GifWriter lzw(layout.codeSize);
                write(lzw);
                return lzw.blocks();
            };
        };
        // The pixel count of GifLayout's default size; change both together. As a constant it can
        // be used in the lambdas without a capture.
        const int pixels = 13 * 9;
        row("end code before the last pixel", { .data = codes([](GifWriter& w) {
            w.literals(QList<int>(100, 1));
            w.end();
        }) },
            false);
        row("no end code, the data ends after the last pixel",
            { .data = codes([](GifWriter& w) { w.literals(QList<int>(pixels, 1)); }) }, true);
        row("more pixels than the frame", { .data = codes([](GifWriter& w) {
            w.literals(QList<int>(pixels + 40, 2));
            w.end();
        }) },
            true);
        // After three literals the next free code is 12, the highest a decoder can resolve; this
        // writes 14.
        row("a code past the next free one", { .data = codes([](GifWriter& w) {
            w.literals({ 1, 2, 3 });
            w.code(w.next() + 2);
            w.literals(QList<int>(pixels, 1));
            w.end();
        }) },
            false);
        row("a string code first after the clear", { .data = codes([](GifWriter& w) {
            // Code 10 directly after the clear names an entry that nothing has made yet.
            w.code(w.clearCode() + 2);
            w.literals(QList<int>(pixels, 1));
            w.end();
        }) },
            false);
        row("repeats of the previous string (KwKwK)", { .data = codes([](GifWriter& w) {
            w.code(1);
            w.code(2); // makes "12"
            w.code(w.clearCode() + 2); // "12", makes "21"
            // Each code names the entry that the decoder is only just making: the previous string
            // plus its own first index. They run from 12 to 17, and the width grows to 5 bits
            // after 15.
            for (int i = 0; i < 6; ++i)
                w.code(w.next()); // "121", "1211", ...
            w.literals(QList<int>(pixels, 1));
            w.end();
        }) },
            true);
        // The 20 bytes are the trailer, the block terminator and the last 18 of 69 bytes of codes.
        QByteArray cut = gifFile({});
        cut.chop(20);
        QTest::newRow("cut short in the data") << cut << false;
        // 16 bytes end after the first of the colour table's eight entries.
        QTest::newRow("cut in the header") << gifFile({}).left(16) << false;
        QByteArray badControl = gifFile({ .transparent = 1 });
        // 13 bytes of header and 24 of colour table (8 entries of 3) come first, then the block's
        // introducer and label.
        badControl[13 + 24 + 2] = 3; // the graphic control block's length
        QTest::newRow("graphic control block of 3 bytes") << badControl << false;
        // Extensions before the frame, after the colour table.
        const auto withExtension
            = [](const QByteArray& extension) { return gifFile({}).insert(13 + 24, extension); };
        QTest::newRow("a looping extension") << withExtension(
            QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" + QByteArray::fromHex("0301000000"))
                                             << true;
        QTest::newRow("a comment") << withExtension(QByteArray::fromHex("21fe02686900")) << true;
        // The zero length ends the application block at once; a whole comment block follows it.
        QTest::newRow("an application extension with an empty first block")
            << withExtension(QByteArray::fromHex("21ff0021fe02686900")) << false;
        // The same where Qt's reader, reading on, still finds a frame of the screen's size.
        QFile emptyBlock(PICTURE_FIXTURES_DIR "/gif-empty-application-block-100x50.gif");
        QVERIFY(emptyBlock.open(QIODevice::ReadOnly));
        QTest::newRow("an empty application block, a frame read on past it")
            << emptyBlock.readAll() << false;
    }

    void drawsAsQtsReader()
    {
        QFETCH(QByteArray, gif);
        QFETCH(bool, decodedDirectly);
        const QImage qt = qtGifPixels(gif);
        const std::optional<QImage> direct
            = forms::decodeGifFrame(bytesReader(gif), qtGifCanvas(gif));
        // Checked before the pixels, so that a plain file quietly left to Qt's reader fails even
        // though it would still be drawn right.
        QCOMPARE(direct.has_value(), decodedDirectly);
        if (direct) {
            QCOMPARE(direct->format(), qt.format());
            QCOMPARE(*direct, qt);
        }
        // Through the viewer's loading, whichever decoder takes it.
        QTemporaryDir dir;
        QFile file(dir.filePath("picture.gif"));
        // A short write fails here, and the close after it flushes the file before it is loaded by
        // name.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size());
        file.close();
        QImage loaded;
        try {
            // A load that throws leaves the image null, which must then match Qt's reader giving
            // none.
            loaded = forms::Picture::load(file.fileName()).full();
        } catch (const forms::Error&) { }
        QCOMPARE(loaded.isNull(), qt.isNull());
        if (!qt.isNull())
            QCOMPARE(loaded, qt);
    }
};

QTEST_GUILESS_MAIN(TestGifDecoder)
#include "tst_gif_decoder.moc"
