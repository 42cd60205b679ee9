// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/gif_decoder.h"

#include "app/picture/decoder_libraries.h"
#include "app/picture/pixel_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace forms {

namespace {

// The file, read through the caller's reader a large piece at a time: giflib asks for a few
// bytes at once.
class GifSource
{
public:
    explicit GifSource(const GifReader& read)
        : read_(read)
    { }

    int take(GifByteType* into, int length)
    {
        int given = 0;
        while (given < length) {
            if (at_ == held_) {
                start_ += held_;
                at_ = held_ = 0;
                const qint64 got = read_(start_, piece_.data(), qint64(piece_.size()));
                if (got <= 0)
                    break;
                held_ = int(std::min<qint64>(got, qint64(piece_.size())));
            }
            const int n = std::min(length - given, held_ - at_);
            std::memcpy(into + given, piece_.data() + at_, size_t(n));
            given += n;
            at_ += n;
        }
        return given;
    }

private:
    const GifReader& read_;
    std::array<char, std::size_t(64) * 1024> piece_ {};
    qint64 start_ = 0; // where the piece held starts in the file
    int held_ = 0;
    int at_ = 0;
};

int readGifBytes(GifFileType* gif, GifByteType* into, int length)
{
    return static_cast<GifSource*>(gif->UserData)->take(into, length);
}

struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        lib->close(gif, &error);
    }
    const GifCalls* lib;
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// What Qt's reader draws for each index of the frame: the table's colour; past the table's
// end (one past it reads Qt's end marker) white with alpha 0, or black where the file has no
// table at all; the transparent index's colour with alpha 0. Premultiplied when the picture
// has alpha, as the viewer draws it (alpha is only ever 0 or 255 here).
std::array<QRgb, 256> frameColours(
    const ColorMapObject* table, int tableSize, int transparent, bool premultiplied)
{
    constexpr QRgb clearWhite = 0x00ffffff;
    std::array<QRgb, 256> colours {};
    for (int i = 0; i < 256; ++i) {
        QRgb c = clearWhite;
        if (i < tableSize && table)
            c = qRgb(table->Colors[i].Red, table->Colors[i].Green, table->Colors[i].Blue);
        else if (i <= tableSize && !table)
            c = 0;
        if (i == transparent)
            c &= clearWhite;
        if (premultiplied && qAlpha(c) == 0)
            c = 0;
        colours[size_t(i)] = c;
    }
    return colours;
}

// The rows of a frame of `height` rows in the order its data gives them.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    constexpr std::array<std::pair<int, int>, 4> passes { { { 0, 8 }, { 4, 8 }, { 2, 4 },
        { 1, 2 } } };
    for (const auto& [first, step] : passes)
        for (int y = first; y < height; y += step)
            rows.push_back(y);
    return rows;
}

// Qt's canvas side for a logical screen side and the first frame's: the screen's, or the
// frame's far edge where the screen gives none. (Qt also disbelieves a screen side over ten
// times both the frame's and 16384, which 16 bits cannot hold.)
int canvasSide(int screen, int frameStart, int frameLength)
{
    return screen > 0 ? screen : frameStart + frameLength;
}

// The palette indices of `pixels` pixels from a frame's LZW data (its sub-blocks joined),
// for a stream that is plainly valid: every code at most the next free one, the first after a
// clear a literal, and at least `pixels` pixels before its end code or the data's end. Codes
// past the last pixel are checked the same way and their pixels dropped. Empty for any other
// stream (Qt's reader has its own answer for those).
//
// Each code's string is kept as where it first appeared in the output and its length: a new
// code is the previous string and the first pixel of the next, which follow each other there,
// so a string is decoded by copying it from its first appearance.
std::optional<std::vector<uchar>> decodeLzw(QByteArrayView data, int minimumCodeSize, qint64 pixels)
{
    constexpr int maxCodes = 4096;
    struct Entry
    {
        qint64 start = 0;
        int length = 0;
    };
    std::vector<Entry> table(maxCodes);
    // Room for the longest string past the last pixel, which is written and dropped, and for
    // the last word a copy writes.
    std::vector<uchar> out(size_t(pixels) + maxCodes + 8);
    // Strings are short: copied a word at a time. A word read past a string's end reads its
    // own output's future (the string's source ends before the output starts), and one
    // written past it is written over by the next string.
    const auto copy = [](uchar* to, const uchar* from, int length) {
        for (int i = 0; i < length; i += 8) {
            quint64 word = 0;
            std::memcpy(&word, from + i, sizeof word);
            std::memcpy(to + i, &word, sizeof word);
        }
    };
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    bool first = true;
    qint64 at = 0; // pixels written
    Entry previous;
    quint64 bits = 0;
    int held = 0; // bits in `bits`
    const auto* byte = reinterpret_cast<const uchar*>(data.data());
    const uchar* const bytesEnd = byte + data.size();
    for (;;) {
        while (held < codeSize && byte < bytesEnd) {
            bits |= quint64(*byte++) << held;
            held += 8;
        }
        if (held < codeSize)
            break; // the data's end
        const int code = int(bits & ((1U << codeSize) - 1));
        bits >>= codeSize;
        held -= codeSize;
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (code == end)
            break;
        if (first) {
            if (code > clear)
                return std::nullopt;
            if (at < pixels)
                out[size_t(at)] = uchar(code);
            previous = { at++, 1 };
            first = false;
            continue;
        }
        if (code > next)
            return std::nullopt;
        Entry current { at, 1 };
        if (at < pixels) {
            uchar* const to = out.data() + at;
            if (code < clear) {
                *to = uchar(code);
            } else if (code < next) {
                current.length = table[size_t(code)].length;
                copy(to, out.data() + table[size_t(code)].start, current.length);
            } else { // the previous string and its own first pixel
                current.length = previous.length + 1;
                copy(to, out.data() + previous.start, previous.length);
                to[previous.length] = out[size_t(previous.start)];
            }
        } else if (code >= clear) {
            current.length = code < next ? table[size_t(code)].length : previous.length + 1;
        }
        if (next < maxCodes) {
            table[size_t(next)] = { previous.start, previous.length + 1 };
            if (++next == 1 << codeSize && codeSize < 12)
                ++codeSize;
        }
        previous = current;
        at += current.length;
    }
    if (at < pixels)
        return std::nullopt;
    out.resize(size_t(pixels));
    return out;
}

} // namespace

std::optional<QImage> decodeGifFrame(const GifReader& read, QSize canvas)
{
    if (canvas.isEmpty() || qint64(canvas.width()) * canvas.height() >= 16384LL * 16384)
        return std::nullopt;
    const GifCalls* lib = gifCalls();
    if (!lib)
        return std::nullopt;
    GifSource source(read);
    int error = 0;
    const GifFile gif(lib->open(&source, &readGifBytes, &error), GifCloser { lib });
    if (!gif)
        return std::nullopt;
    // The screen's packed byte: Qt reads indices against the global table's declared size
    // even when the file holds no table.
    char screenFlags = 0;
    if (read(10, &screenFlags, 1) != 1)
        return std::nullopt;

    int transparent = -1;
    for (GifRecordType record = UNDEFINED_RECORD_TYPE; record != IMAGE_DESC_RECORD_TYPE;) {
        if (lib->recordType(gif.get(), &record) == GIF_ERROR)
            return std::nullopt;
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        if (record != EXTENSION_RECORD_TYPE)
            return std::nullopt; // the end before any frame
        int code = 0;
        GifByteType* block = nullptr;
        if (lib->extension(gif.get(), &code, &block) == GIF_ERROR)
            return std::nullopt;
        if (code == GRAPHICS_EXT_FUNC_CODE) {
            if (!block || block[0] != 4)
                return std::nullopt;
            transparent = (block[1] & 1) ? block[4] : -1;
        }
        // An application extension whose first block is empty ends there; Qt's reader takes
        // the next byte for the size of a further block of it, and so reads another file.
        if (code == APPLICATION_EXT_FUNC_CODE && !block)
            return std::nullopt;
        while (block)
            if (lib->extensionNext(gif.get(), &block) == GIF_ERROR)
                return std::nullopt;
    }
    if (lib->imageDesc(gif.get()) == GIF_ERROR)
        return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    const int width = canvasSide(gif->SWidth, frame.Left, frame.Width);
    const int height = canvasSide(gif->SHeight, frame.Top, frame.Height);
    if (QSize(width, height) != canvas || frame.Left != 0 || frame.Top != 0 || frame.Width != width
        || frame.Height != height || (frame.Interlace && (height == 3 || height == 4)))
        return std::nullopt;
    // The colours are taken before the data is read: giflib keeps the frame's table until then.
    const ColorMapObject* table = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    const int tableSize = frame.ColorMap ? frame.ColorMap->ColorCount : 2 << (screenFlags & 7);
    const bool alpha = transparent >= 0;
    const std::array<QRgb, 256> colours = frameColours(table, tableSize, transparent, alpha);
    const bool interlaced = frame.Interlace;

    int codeSize = 0;
    GifByteType* block = nullptr;
    if (lib->code(gif.get(), &codeSize, &block) == GIF_ERROR || codeSize < 2 || codeSize > 8)
        return std::nullopt;
    QByteArray data;
    while (block) {
        data.append(reinterpret_cast<const char*>(block + 1), block[0]);
        if (lib->codeNext(gif.get(), &block) == GIF_ERROR)
            return std::nullopt; // cut short
    }
    const std::optional<std::vector<uchar>> indices
        = decodeLzw(data, codeSize, qint64(width) * height);
    if (!indices)
        return std::nullopt;

    QImage image = mappedImage(
        width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    uchar* const pixels = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const uchar* in = indices->data();
    for (const int y : rowOrder(height, interlaced)) {
        auto* out = reinterpret_cast<QRgb*>(pixels + stride * y);
        for (int x = 0; x < width; ++x)
            out[x] = colours[in[x]];
        in += width;
    }
    return image;
}

} // namespace forms
