// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/bitmap_decoder.h"

#include "app/picture/picture.h"
#include "app/picture/raster_decoder.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <vector>

namespace forms {

namespace {

// Little-endian fields of `d`, read only where the caller has checked that they lie inside.
struct Bytes
{
    QByteArrayView d;
    qint64 total = d.size(); // the whole file's length, when `d` holds only its first bytes

    bool has(qint64 at, qint64 length) const
    {
        return at >= 0 && length >= 0 && at <= d.size() && length <= d.size() - at;
    }
    const uchar* at(qint64 offset) const
    {
        return reinterpret_cast<const uchar*>(d.data()) + offset;
    }
    quint16 u16(qint64 offset) const { return qFromLittleEndian<quint16>(at(offset)); }
    quint32 u32(qint64 offset) const { return qFromLittleEndian<quint32>(at(offset)); }
    qint32 s32(qint64 offset) const { return qFromLittleEndian<qint32>(at(offset)); }
};

bool failWith(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// One bit-field channel: its mask, and a table from the field's value to 8 bits where the
// field is narrow enough for one.
class Channel
{
public:
    Channel() = default;
    explicit Channel(quint32 mask)
        : mask_(mask)
        , shift_(mask ? std::countr_zero(mask) : 0)
        , max_(mask >> shift_)
    {
        if (max_ >= 65536)
            return;
        table_.resize(max_ + 1); // no mask: one entry, 0
        for (quint32 v = 0; v <= max_; ++v)
            table_[v] = scaled(v);
    }

    bool present() const { return mask_ != 0; }
    // The field's value to 8 bits, for fields of up to 16 bits; null for wider ones.
    const uchar* table() const { return table_.empty() ? nullptr : table_.data(); }
    quint32 mask() const { return mask_; }
    int shift() const { return shift_; }
    uchar operator()(quint32 pixel) const
    {
        const quint32 v = (pixel & mask_) >> shift_;
        return table_.empty() ? scaled(v) : table_[v];
    }

private:
    // No mask (max_ 0) gives 0.
    uchar scaled(quint32 v) const { return max_ ? uchar((quint64(v) * 255 + max_ / 2) / max_) : 0; }

    quint32 mask_ = 0;
    int shift_ = 0;
    quint32 max_ = 0;
    std::vector<uchar> table_;
};

enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// One DIB's headers, read and checked: everything decoding needs.
struct Dib
{
    qint64 width = 0;
    qint64 height = 0;
    bool topDown = false;
    int bits = 0;
    quint32 compression = Rgb;
    Channel red, green, blue, alpha;
    bool hasAlpha = false;
    std::array<QRgb, 256> palette {};
    qint64 bitsAt = 0;
    qint64 stride = 0;
    bool icon = false;
    bool overBound = false; // refused for claiming more pixels than any picture may have
    qint64 profileAt = 0; // a V5 header's colour profile, which no pixel data overlaps
    qint64 profileEnd = 0;
};

constexpr QRgb opaqueBlack = 0xff000000;

// Reads the DIB whose info header starts at `at`. `bitsAt`, when not negative, is where its bits
// start (a file header's offset, or the caller's); otherwise they follow the colour table.
bool readDib(Bytes b, qint64 at, qint64 bitsAt, bool icon, Dib& dib, QString* error)
{
    if (!b.has(at, 4))
        return failWith(error, QStringLiteral("the bitmap header is cut short"));
    const quint32 size = b.u32(at);
    static constexpr std::array<quint32, 8> sizes { 12, 16, 40, 52, 56, 64, 108, 124 };
    if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
        return failWith(error, QStringLiteral("unknown bitmap header size %1").arg(size));
    if (!b.has(at, size))
        return failWith(error, QStringLiteral("the bitmap header is cut short"));
    quint32 colours = 0;
    int entryBytes = 4;
    if (size == 12) { // OS/2 1.x
        dib.width = b.u16(at + 4);
        dib.height = b.u16(at + 6);
        dib.bits = b.u16(at + 10);
        entryBytes = 3;
    } else {
        dib.width = b.s32(at + 4);
        const qint64 height = b.s32(at + 8);
        dib.topDown = height < 0;
        dib.height = height < 0 ? -height : height;
        dib.bits = b.u16(at + 14);
        if (size >= 20)
            dib.compression = b.u32(at + 16);
        if (size >= 36)
            colours = b.u32(at + 32);
    }
    const bool os2v2 = size == 16 || size == 64;
    if (icon) {
        dib.height /= 2; // the colour bits and the AND mask
        dib.topDown = false;
        dib.icon = true;
    }
    if (dib.width <= 0 || dib.height <= 0)
        return failWith(error,
            QStringLiteral("the bitmap header gives an invalid size (%1x%2)")
                .arg(dib.width)
                .arg(dib.height));
    dib.overBound = dib.width * dib.height > maxPicturePixels;
    if (dib.overBound)
        return failWith(error,
            QStringLiteral("the picture claims %1x%2 pixels, more than the %3-megapixel limit")
                .arg(dib.width)
                .arg(dib.height)
                .arg(maxPicturePixels / (1024LL * 1024)));
    if (!os2v2 && (dib.compression == 4 || dib.compression == 5))
        return failWith(error,
            QStringLiteral("a %1 inside a bitmap is not supported")
                .arg(dib.compression == 4 ? "JPEG" : "PNG"));
    static constexpr std::array<int, 7> depths { 1, 2, 4, 8, 16, 24, 32 };
    if (std::find(depths.begin(), depths.end(), dib.bits) == depths.end())
        return failWith(error, QStringLiteral("unsupported bits per pixel (%1)").arg(dib.bits));

    qint64 masksBytes = 0;
    switch (dib.compression) {
    case Rgb:
        if (dib.bits == 16)
            dib.red = Channel(0x7c00), dib.green = Channel(0x03e0), dib.blue = Channel(0x001f);
        break;
    case Rle8:
    case Rle4:
        if (dib.bits != (dib.compression == Rle8 ? 8 : 4))
            return failWith(
                error, QStringLiteral("run-length compression at %1 bits per pixel").arg(dib.bits));
        break;
    case BitFields:
    case AlphaBitFields: {
        if (os2v2)
            return failWith(error, QStringLiteral("OS/2 Huffman compression is not supported"));
        if (dib.bits != 16 && dib.bits != 32)
            return failWith(error, QStringLiteral("bit fields at %1 bits per pixel").arg(dib.bits));
        const int count = dib.compression == AlphaBitFields ? 4 : 3;
        qint64 masksAt = at + 40;
        if (size == 40) {
            masksBytes = 4LL * count;
            if (!b.has(masksAt, masksBytes))
                return failWith(error, QStringLiteral("the bit-field masks are cut short"));
        }
        const qint64 available = size == 40 ? count : std::min<qint64>(4, (size - 40) / 4);
        std::array<quint32, 4> masks {};
        for (int i = 0; i < available; ++i)
            masks[i] = b.u32(masksAt + 4LL * i);
        if (dib.bits == 16)
            for (quint32& m : masks)
                m &= 0xffff;
        dib.red = Channel(masks[0]);
        dib.green = Channel(masks[1]);
        dib.blue = Channel(masks[2]);
        dib.alpha = Channel(masks[3]);
        dib.hasAlpha = dib.alpha.present();
        break;
    }
    case 4:
        return failWith(
            error, QStringLiteral("OS/2 24-bit run-length compression is not supported"));
    default:
        return failWith(
            error, QStringLiteral("unknown bitmap compression %1").arg(dib.compression));
    }
    // A few bytes can claim a huge picture: a large one must come with bytes enough to
    // plausibly hold it, as for every format; uncompressed bits of more than a byte a pixel
    // count in pixels (a cut file shows what it holds, but not a few kilobytes of a gigabyte).
    constexpr qint64 plausiblePixelsPerByte = 4096;
    constexpr qint64 alwaysPlausiblePixels = 16LL * 1024 * 1024;
    const bool rle = dib.compression == Rle8 || dib.compression == Rle4;
    const qint64 bytes = rle || dib.bits <= 8 ? b.total : b.total * 8 / dib.bits;
    const qint64 held = bytes * plausiblePixelsPerByte;
    if (dib.width * dib.height > alwaysPlausiblePixels && dib.width * dib.height > held)
        return failWith(error,
            QStringLiteral("the picture claims %1x%2 pixels, which %3 bytes cannot hold")
                .arg(dib.width)
                .arg(dib.height)
                .arg(b.total));
    if (icon && dib.bits == 32 && dib.compression == Rgb)
        dib.hasAlpha = true; // read from the fourth byte; all zero means the mask decides

    // The colour table, cut short where the bits start before its end.
    const qint64 tableAt = at + size + masksBytes;
    const qint64 maxColours = dib.bits <= 8 ? (1LL << dib.bits) : 0;
    const qint64 listed = colours ? qint64(colours) : maxColours;
    const qint64 tableEnd = tableAt + std::min<qint64>(listed, 1 << 16) * entryBytes;
    qint64 entries = std::min(listed, maxColours);
    const bool explicitBits = bitsAt >= 0;
    if (explicitBits) {
        if (bitsAt > b.total)
            return failWith(
                error, QStringLiteral("the bitmap's bits start past the end of the file"));
        if (bitsAt < tableAt)
            return failWith(error, QStringLiteral("the bitmap's bits start inside its header"));
        // An offset inside a colour table whose length the header states is wrong: the bits
        // follow the table. Without a stated length the table is as long as the offset leaves.
        if (colours != 0 && bitsAt < tableEnd && tableEnd <= b.total)
            bitsAt = tableEnd;
        entries = std::min(entries, (bitsAt - tableAt) / entryBytes);
    } else {
        bitsAt = tableEnd;
    }
    if (size == 124) {
        dib.profileAt = at + qint64(b.u32(at + 112));
        dib.profileEnd = dib.profileAt + qint64(b.u32(at + 116));
        // Without an offset of the bits, a profile between the colour table and the bits is
        // skipped.
        if (!explicitBits && dib.profileAt <= bitsAt && bitsAt < dib.profileEnd)
            bitsAt = dib.profileEnd;
    }
    dib.palette.fill(opaqueBlack);
    for (qint64 i = 0; i < entries && b.has(tableAt + i * entryBytes, 3); ++i) {
        const uchar* e = b.at(tableAt + i * entryBytes);
        dib.palette[size_t(i)] = qRgb(e[2], e[1], e[0]);
    }
    dib.bitsAt = bitsAt;
    dib.stride = (dib.width * dib.bits + 31) / 32 * 4;
    return true;
}

// Bit-field pixels of `size` bytes.
template <int size> void convertFields(const Dib& dib, const uchar* src, qint64 width, QRgb* out)
{
    const auto read = [](const uchar* at) {
        return size == 2 ? quint32(qFromLittleEndian<quint16>(at)) : qFromLittleEndian<quint32>(at);
    };
    const bool alpha = dib.alpha.present();
    const uchar *r = dib.red.table(), *g = dib.green.table(), *b = dib.blue.table(),
                *a = dib.alpha.table();
    if (r && g && b && (a || !alpha)) { // every field narrow enough for its table
        const quint32 rm = dib.red.mask(), gm = dib.green.mask(), bm = dib.blue.mask(),
                      am = dib.alpha.mask();
        const int rs = dib.red.shift(), gs = dib.green.shift(), bs = dib.blue.shift(),
                  as = dib.alpha.shift();
        for (qint64 x = 0; x < width; ++x, src += size) {
            const quint32 p = read(src);
            out[x] = quint32(alpha ? a[(p & am) >> as] : 255) << 24
                | quint32(r[(p & rm) >> rs]) << 16 | quint32(g[(p & gm) >> gs]) << 8
                | b[(p & bm) >> bs];
        }
        return;
    }
    for (qint64 x = 0; x < width; ++x, src += size) {
        const quint32 p = read(src);
        out[x] = qRgba(dib.red(p), dib.green(p), dib.blue(p), alpha ? dib.alpha(p) : 255);
    }
}

// One row of bits turned into pixels: `available` bytes of it are in the file; pixels whose
// bytes are missing keep what `out` holds.
void convertRow(const Dib& dib, const uchar* src, qint64 available, QRgb* out)
{
    const qint64 width = std::min(dib.width, available * 8 / dib.bits);
    switch (dib.bits) {
    case 1:
    case 2:
    case 4: {
        const int perByte = 8 / dib.bits;
        const int mask = (1 << dib.bits) - 1;
        for (qint64 x = 0; x < width; ++x) {
            const int shift = 8 - dib.bits * int(x % perByte + 1);
            out[x] = dib.palette[(src[x / perByte] >> shift) & mask];
        }
        break;
    }
    case 8:
        for (qint64 x = 0; x < width; ++x)
            out[x] = dib.palette[src[x]];
        break;
    case 24:
        for (qint64 x = 0; x < width; ++x, src += 3)
            out[x] = 0xff000000u | (quint32(src[2]) << 16) | (quint32(src[1]) << 8) | src[0];
        break;
    case 32:
        if (dib.compression == Rgb) {
            const quint32 alphaMask = dib.hasAlpha ? 0 : 0xff000000u;
            for (qint64 x = 0; x < width; ++x)
                out[x] = qFromLittleEndian<quint32>(src + 4 * x) | alphaMask;
            break;
        }
        [[fallthrough]];
    case 16:
        if (dib.bits == 16)
            convertFields<2>(dib, src, width, out);
        else
            convertFields<4>(dib, src, width, out);
        break;
    default:
        break;
    }
}

// Rows of full-size pixels, averaged into blocks of reduction x reduction as they come (in
// either direction), and written into `image` as each output row completes.
class RowSink
{
public:
    RowSink(QImage& image, qint64 width, int reduction)
        : image_(image)
        , width_(width)
        , reduction_(reduction)
        , sums_(reduction > 1 ? size_t(image.width()) * 4 : 0)
    { }

    // Where row `y` is written when it needs no averaging; null otherwise.
    QRgb* direct(qint64 y)
    {
        return reduction_ == 1 ? reinterpret_cast<QRgb*>(image_.scanLine(int(y))) : nullptr;
    }

    void add(qint64 y, const QRgb* row)
    {
        const qint64 outY = y / reduction_;
        if (outY != current_)
            flush();
        current_ = int(outY);
        ++rows_;
        quint32* s = sums_.data();
        for (qint64 x = 0; x < width_; s += 4) {
            for (const qint64 end = std::min(width_, x + reduction_); x < end; ++x) {
                const QRgb p = row[x];
                s[0] += qAlpha(p);
                s[1] += qRed(p);
                s[2] += qGreen(p);
                s[3] += qBlue(p);
            }
        }
    }

    void flush()
    {
        if (current_ < 0 || rows_ == 0)
            return;
        auto* out = reinterpret_cast<QRgb*>(image_.scanLine(current_));
        for (int x = 0; x < image_.width(); ++x) {
            const qint64 columns = std::min<qint64>(reduction_, width_ - qint64(x) * reduction_);
            const quint32 n = quint32(columns) * quint32(rows_);
            quint32* s = &sums_[size_t(x) * 4];
            const auto mean = [n](quint32 sum) { return int((sum + n / 2) / n); };
            out[x] = qRgba(mean(s[1]), mean(s[2]), mean(s[3]), mean(s[0]));
            s[0] = s[1] = s[2] = s[3] = 0;
        }
        rows_ = 0;
    }

private:
    QImage& image_;
    qint64 width_;
    int reduction_;
    std::vector<quint32> sums_;
    int current_ = -1;
    int rows_ = 0;
};

void premultiplyRow(QRgb* row, qint64 width)
{
    for (qint64 x = 0; x < width; ++x)
        row[x] = qPremultiply(row[x]);
}

// The uncompressed bits, row by row from the file, into `image` at 1/`reduction`.
// Each row comes from `b`, or where `read` is given, through it.
void decodeRows(
    Bytes b, const Dib& dib, QImage& image, int reduction, const BitmapReader* read = nullptr)
{
    const QRgb background = dib.icon ? 0 : opaqueBlack;
    std::vector<QRgb> buffer(reduction > 1 ? size_t(dib.width) : 0);
    QByteArray bits(read ? qsizetype(dib.stride) : 0, Qt::Uninitialized);
    RowSink sink(image, dib.width, reduction);
    for (qint64 fileRow = 0; fileRow < dib.height; ++fileRow) {
        const qint64 y = dib.topDown ? fileRow : dib.height - 1 - fileRow;
        QRgb* row = sink.direct(y);
        QRgb* work = row ? row : buffer.data();
        const qint64 start = dib.bitsAt + fileRow * dib.stride;
        std::fill(work, work + dib.width, background);
        if (read) {
            const qint64 got = start < b.total ? (*read)(start, bits.data(), dib.stride) : 0;
            if (got > 0)
                convertRow(dib, reinterpret_cast<const uchar*>(bits.constData()), got, work);
        } else if (start < b.d.size()) {
            convertRow(dib, b.at(start), std::min(dib.stride, b.d.size() - start), work);
        }
        if (dib.hasAlpha && !dib.icon)
            premultiplyRow(work, dib.width);
        if (!row)
            sink.add(y, work);
    }
    sink.flush();
}

// The sums of one row's red, green and blue into `sums`, three to each output pixel of a block
// `reduction` wide: `pixels` pixels of `bytesPerPixel` bytes, blue first.
template <int bytesPerPixel>
void addRgbRow(const uchar* p, qint64 pixels, int reduction, quint32* sums)
{
    if (reduction == 2) {
        for (qint64 x = 0; x + 1 < pixels;
             x += 2, p += std::ptrdiff_t(2) * bytesPerPixel, sums += 3) {
            sums[0] += p[2] + p[2 + bytesPerPixel];
            sums[1] += p[1] + p[1 + bytesPerPixel];
            sums[2] += p[0] + p[bytesPerPixel];
        }
        if (pixels % 2) {
            sums[0] += p[2];
            sums[1] += p[1];
            sums[2] += p[0];
        }
        return;
    }
    const int shift = std::countr_zero(unsigned(reduction));
    for (qint64 x = 0; x < pixels; ++x, p += bytesPerPixel) {
        quint32* s = sums + 3 * (x >> shift);
        s[0] += p[2];
        s[1] += p[1];
        s[2] += p[0];
    }
}

// Uncompressed 24- and 32-bit bits without alpha into `image` at 1/`reduction` (above 1): the
// file rows of each output row are read at once and averaged straight from their bytes, to the
// same means as decodeRows makes (missing bytes are black).
void decodeRgbBlocks(
    Bytes b, const Dib& dib, QImage& image, int reduction, const BitmapReader* read = nullptr)
{
    const qint64 outWidth = image.width(), outHeight = image.height();
    QByteArray held(read ? qsizetype(dib.stride * reduction) : 0, Qt::Uninitialized);
    std::vector<quint32> sums(size_t(outWidth) * 3);
    for (qint64 i = 0; i < outHeight; ++i) {
        // In the file's order; a block's rows lie together in the file.
        const qint64 outY = dib.topDown ? i : outHeight - 1 - i;
        const qint64 top = outY * reduction;
        const qint64 rows = std::min<qint64>(reduction, dib.height - top);
        const qint64 start
            = dib.bitsAt + (dib.topDown ? top : dib.height - top - rows) * dib.stride;
        const uchar* bytes = nullptr;
        qint64 got = 0;
        if (read) {
            got = start < b.total
                ? std::max<qint64>(0, (*read)(start, held.data(), rows * dib.stride))
                : 0;
            bytes = reinterpret_cast<const uchar*>(held.constData());
        } else if (start < b.d.size()) {
            got = std::min(rows * dib.stride, b.d.size() - start);
            bytes = b.at(start);
        }
        std::fill(sums.begin(), sums.end(), 0);
        for (qint64 r = 0; r < rows; ++r) {
            const qint64 available = std::clamp<qint64>(got - r * dib.stride, 0, dib.stride);
            const qint64 pixels = std::min(dib.width, available / (dib.bits / 8));
            if (pixels == 0)
                continue;
            if (dib.bits == 24)
                addRgbRow<3>(bytes + r * dib.stride, pixels, reduction, sums.data());
            else
                addRgbRow<4>(bytes + r * dib.stride, pixels, reduction, sums.data());
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(outY)));
        const quint32* s = sums.data();
        for (qint64 x = 0; x < outWidth; ++x, s += 3) {
            const qint64 columns = std::min<qint64>(reduction, dib.width - x * reduction);
            // Every block holds a pixel: n is never 0.
            const quint32 n = quint32(std::max<qint64>(1, columns * rows));
            out[x]
                = qRgb(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n), int((s[2] + n / 2) / n));
        }
    }
}

// RLE4 and RLE8 bits, straight into `image` at full size, which holds the background (the
// first colour) already.
void decodeRle(Bytes b, const Dib& dib, QImage& image)
{
    const bool four = dib.compression == Rle4;
    qint64 x = 0, y = 0; // y counts rows in the file's order
    qint64 at = dib.bitsAt;
    const qint64 end = b.d.size();
    uchar* const pixels = image.bits();
    const qint64 bytesPerLine = image.bytesPerLine();
    const auto put = [&](int index) {
        if (x < dib.width && y < dib.height) {
            const qint64 row = dib.topDown ? y : dib.height - 1 - y;
            reinterpret_cast<QRgb*>(pixels + row * bytesPerLine)[x] = dib.palette[size_t(index)];
        }
        ++x;
    };
    while (at + 2 <= end && y < dib.height) {
        const int count = *b.at(at);
        const int value = *b.at(at + 1);
        at += 2;
        if (count > 0) {
            const qint64 n = std::min<qint64>(count, std::max<qint64>(0, dib.width - x));
            for (qint64 i = 0; i < n; ++i)
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            x += count - n;
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (at + 2 > end)
                break;
            x += *b.at(at);
            y += *b.at(at + 1);
            at += 2;
        } else { // a literal run, padded to a 16-bit boundary
            const qint64 bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > end)
                break;
            for (int i = 0; i < value && x < dib.width; ++i) {
                const int byte = *b.at(at + (four ? i / 2 : i));
                put(four ? ((i & 1) ? byte & 15 : byte >> 4) : byte);
            }
            at += (bytes + 1) & ~qint64(1);
        }
    }
}

// An icon entry's AND mask applied: a set bit makes its pixel transparent. An entry whose
// colour profile sits where the mask would be has none.
void applyMask(Bytes b, const Dib& dib, QImage& image)
{
    const qint64 stride = (dib.width + 31) / 32 * 4;
    const qint64 maskAt = dib.bitsAt + dib.stride * dib.height;
    if (dib.profileEnd > dib.profileAt && maskAt < dib.profileEnd
        && dib.profileAt < maskAt + stride * dib.height)
        return;
    for (qint64 fileRow = 0; fileRow < dib.height; ++fileRow) {
        const qint64 start = maskAt + fileRow * stride;
        if (!b.has(start, stride))
            break;
        const uchar* bits = b.at(start);
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(int(dib.height - 1 - fileRow)));
        for (qint64 x = 0; x < dib.width; ++x)
            if (bits[x / 8] & (0x80 >> (x % 8)))
                row[x] = 0;
    }
}

// A 32-bit icon entry's alpha: premultiplied, or where every pixel's alpha is 0 (an old
// icon that leaves transparency to its mask), opaque and masked.
void finishIcon(Bytes b, const Dib& dib, QImage& image)
{
    bool anyAlpha = false;
    if (dib.hasAlpha) {
        for (int y = 0; y < image.height() && !anyAlpha; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            anyAlpha = std::any_of(row, row + image.width(), [](QRgb p) { return qAlpha(p); });
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (anyAlpha)
            premultiplyRow(row, image.width());
        else
            for (int x = 0; x < image.width(); ++x)
                row[x] |= 0xff000000u;
    }
    if (!anyAlpha)
        applyMask(b, dib, image);
}

QImage decodeDib(
    Bytes b, const Dib& dib, int reduction, QString* error, const BitmapReader* read = nullptr)
{
    const bool rle = dib.compression == Rle8 || dib.compression == Rle4;
    if (rle || dib.icon)
        reduction = 1;
    const qint64 width = (dib.width + reduction - 1) / reduction;
    const qint64 height = (dib.height + reduction - 1) / reduction;
    const bool alpha = dib.hasAlpha || dib.icon;
    if (width * height * 4 > maxDecodeBytes) {
        failWith(error,
            QStringLiteral("decoding the picture would take more than %1 MB")
                .arg(maxDecodeBytes >> 20));
        return {};
    }
    QImage image(int(width), int(height),
        alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) {
        failWith(error, QStringLiteral("not enough memory for the picture"));
        return {};
    }
    if (rle) {
        image.fill(dib.palette[0]);
        decodeRle(b, dib, image);
    } else if (reduction > 1 && dib.compression == Rgb && (dib.bits == 24 || dib.bits == 32)
        && !dib.hasAlpha && !dib.icon) {
        decodeRgbBlocks(b, dib, image, reduction, read);
    } else {
        decodeRows(b, dib, image, reduction, read);
    }
    if (dib.icon)
        finishIcon(b, dib, image);
    return image;
}

const QByteArray pngSignature = QByteArray::fromHex("89504e470d0a1a0a");

// One entry of an icon or cursor directory, with what its own header says.
struct IconEntry
{
    qint64 offset = 0;
    QSize size;
    int bits = 0;
    QByteArrayView png;
};

std::optional<IconEntry> readIconEntry(Bytes b, qint64 entryAt, QString* error)
{
    IconEntry entry;
    entry.offset = b.u32(entryAt + 12);
    const qint64 length = b.u32(entryAt + 8);
    if (b.has(entry.offset, 33) && b.d.sliced(entry.offset, 8) == pngSignature) {
        entry.size = QSize(qFromBigEndian<qint32>(b.at(entry.offset + 16)),
            qFromBigEndian<qint32>(b.at(entry.offset + 20)));
        entry.bits = 32;
        entry.png = b.d.sliced(entry.offset, std::min(length, b.d.size() - entry.offset));
        return entry;
    }
    Dib dib;
    if (!readDib(b, entry.offset, -1, true, dib, error))
        return std::nullopt;
    entry.size = QSize(int(dib.width), int(dib.height));
    entry.bits = dib.bits;
    return entry;
}

// The entry to show: the largest, then the one with the most colours, then the first.
std::optional<IconEntry> chooseIcon(Bytes b, QString* error)
{
    const int count = b.u16(4);
    std::optional<IconEntry> best;
    QString firstError;
    for (int i = 0; i < count && b.has(6 + 16LL * i, 16); ++i) {
        QString entryError;
        const std::optional<IconEntry> entry = readIconEntry(b, 6 + 16LL * i, &entryError);
        if (firstError.isEmpty())
            firstError = entryError;
        if (!entry || entry->size.isEmpty())
            continue;
        const auto area
            = [](const IconEntry& e) { return qint64(e.size.width()) * e.size.height(); };
        if (!best || area(*entry) > area(*best)
            || (area(*entry) == area(*best) && entry->bits > best->bits))
            best = entry;
    }
    if (!best)
        failWith(error,
            firstError.isEmpty() ? QStringLiteral("the icon file holds no image that can be read")
                                 : firstError);
    return best;
}

struct Located
{
    Dib dib;
    std::optional<IconEntry> icon;
};

std::optional<Located> locate(Bytes b, QString* error, bool* overBound = nullptr)
{
    Located found;
    // A refusal for the size claimed is told apart from other faults.
    const auto refused = [&]() -> std::optional<Located> {
        if (overBound)
            *overBound = found.dib.overBound;
        return std::nullopt;
    };
    switch (bitmapKind(b.d)) {
    case BitmapKind::File:
        if (!b.has(0, 14) || !readDib(b, 14, b.u32(10), false, found.dib, error))
            return refused();
        return found;
    case BitmapKind::Dib:
        if (!readDib(b, 0, -1, false, found.dib, error))
            return refused();
        return found;
    case BitmapKind::Icon:
        found.icon = chooseIcon(b, error);
        if (!found.icon)
            return std::nullopt;
        if (found.icon->png.isEmpty()
            && !readDib(b, found.icon->offset, -1, true, found.dib, error))
            return refused();
        return found;
    case BitmapKind::None:
        break;
    }
    failWith(error, QStringLiteral("not a bitmap, icon or cursor"));
    return std::nullopt;
}

} // namespace

BitmapKind bitmapKind(QByteArrayView head)
{
    const Bytes b { head };
    if (head.startsWith("BM"))
        return BitmapKind::File;
    // Icons and cursors have no magic number: reserved 0, type 1 or 2, at least one entry.
    if (b.has(0, 6) && b.u16(0) == 0 && (b.u16(2) == 1 || b.u16(2) == 2) && b.u16(4) != 0)
        return BitmapKind::Icon;
    // A DIB without a file header: a known header size, one plane, a known depth.
    if (b.has(0, 16)) {
        const quint32 size = b.u32(0);
        const bool core = size == 12;
        const bool info = size == 16 || size == 40 || size == 52 || size == 56 || size == 64
            || size == 108 || size == 124;
        const int planes = core ? b.u16(8) : b.u16(12);
        const int bits = core ? b.u16(10) : b.u16(14);
        const bool depth = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16
            || bits == 24 || bits == 32;
        const bool compression = core || size == 16 || (b.has(0, 20) && b.u32(16) <= 6);
        if ((core || info) && planes == 1 && depth && compression)
            return BitmapKind::Dib;
    }
    return BitmapKind::None;
}

std::optional<BitmapProbe> probeBitmap(
    QByteArrayView head, qint64 total, QString* error, bool* overBound)
{
    const Bytes b { head, std::max<qint64>(total, head.size()) };
    const std::optional<Located> found = locate(b, error, overBound);
    if (!found)
        return std::nullopt;
    BitmapProbe probe;
    if (found->icon && !found->icon->png.isEmpty()) {
        probe.size = found->icon->size;
        probe.png = found->icon->png;
        probe.extent = b.total;
        return probe;
    }
    const Dib& dib = found->dib;
    probe.size = QSize(int(dib.width), int(dib.height));
    const bool rle = dib.compression == Rle4 || dib.compression == Rle8;
    probe.reducible = !dib.icon && !rle;
    // Run-length codes may fill the rest of the file; an icon is read whole.
    probe.extent
        = rle || dib.icon ? b.total : std::min(b.total, dib.bitsAt + dib.stride * dib.height);
    return probe;
}

QImage decodeBitmap(QByteArrayView data, int reduction, QString* error)
{
    const Bytes b { data };
    const std::optional<Located> found = locate(b, error);
    if (!found)
        return {};
    if (found->icon && !found->icon->png.isEmpty()) {
        failWith(error, QStringLiteral("the icon's image is a PNG"));
        return {};
    }
    if (reduction != 1 && reduction != 2 && reduction != 4 && reduction != 8)
        reduction = 1;
    return decodeDib(b, found->dib, reduction, error);
}

QImage decodeBitmapRows(
    QByteArrayView head, qint64 total, const BitmapReader& read, int reduction, QString* error)
{
    const Bytes b { head, std::max<qint64>(total, head.size()) };
    const std::optional<Located> found = locate(b, error);
    if (!found)
        return {};
    const Dib& dib = found->dib;
    if (found->icon || dib.compression == Rle8 || dib.compression == Rle4) {
        failWith(error, QStringLiteral("only uncompressed bitmaps are read row by row"));
        return {};
    }
    if (reduction != 1 && reduction != 2 && reduction != 4 && reduction != 8)
        reduction = 1;
    return decodeDib(b, dib, reduction, error, &read);
}

QImage decodePackedDib(QByteArrayView dib, std::optional<quint32> bitsOffset, QString* error)
{
    const Bytes b { dib };
    Dib header;
    if (!readDib(b, 0, bitsOffset ? qint64(*bitsOffset) : -1, false, header, error))
        return {};
    return decodeDib(b, header, 1, error);
}

} // namespace forms
