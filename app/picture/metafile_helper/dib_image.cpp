// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/dib_image.h"

#include "app/picture/bitmap_decoder.h"
#include "app/picture/metafile_helper/record_reader.h"

#include <QByteArray>
#include <cstdlib>

namespace metafile_helper {

namespace {

constexpr std::uint32_t coreHeaderSize = 12;
constexpr int maxSide = 1 << 16;

// The header with its colour table of palette indices turned into the palette's colours, and
// what followed the table after it. An index past the palette is black.
QByteArray withPaletteColors(std::string_view info, const std::vector<QRgb>& palette)
{
    RecordReader header(info);
    const std::uint32_t size = header.u32();
    const bool core = size == coreHeaderSize;
    header.seek(core ? 10 : 14);
    const std::uint16_t bitCount = header.u16();
    std::uint32_t colors = bitCount <= 8 ? 1U << bitCount : 0;
    if (!core) {
        header.seek(32);
        const std::uint32_t used = header.u32();
        if (used != 0 && used < colors)
            colors = used;
    }
    header.seek(size);
    QByteArray out(info.data(), qsizetype(size));
    for (std::uint32_t i = 0; i < colors; ++i) {
        const std::uint16_t index = header.u16();
        const QRgb c = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        if (!core)
            out.append('\0');
    }
    const std::string_view rest = header.bytes(header.left());
    out.append(rest.data(), qsizetype(rest.size()));
    return out;
}

} // namespace

std::vector<QRgb> readPaletteEntries(RecordReader& r, std::uint32_t count)
{
    r.require(count, 4);
    std::vector<QRgb> colors;
    colors.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const int red = r.u8(), green = r.u8(), blue = r.u8();
        r.skip(1);
        colors.push_back(qRgb(red, green, blue));
    }
    return colors;
}

// The bitmap goes to the bitmap family's decoder, which checks every size and offset in it.
std::optional<QImage> decodeDib(std::string_view info, std::string_view bits, DibBudget& budget,
    const std::vector<QRgb>* palette)
{
    try {
        RecordReader header(info);
        const std::uint32_t size = header.u32();
        std::int64_t width = 0;
        std::int64_t height = 0;
        if (size == coreHeaderSize) {
            width = header.u16();
            height = header.u16();
        } else {
            width = header.s32();
            height = header.s32();
        }
        height = std::abs(height);
        if (width <= 0 || height <= 0 || width > maxSide || height > maxSide
            || !budget.take(std::uint64_t(width) * std::uint64_t(height)))
            return std::nullopt;
        // The header, colour table and bits as one packed bitmap, the bits where the record
        // puts them (right after the header and table when it gives none of their own).
        QByteArray packed = palette ? withPaletteColors(info, *palette)
                                    : QByteArray(info.data(), qsizetype(info.size()));
        const auto infoSize = quint32(packed.size());
        packed.append(bits.data(), qsizetype(bits.size()));
        const std::optional<quint32> bitsAt = bits.empty() ? std::nullopt : std::optional(infoSize);
        QImage image = forms::decodePackedDib(packed, bitsAt);
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

std::optional<QImage> decodeBitmap16(std::string_view bytes, QRgb zeros, QRgb ones,
    const std::vector<QRgb>& system, DibBudget& budget)
{
    try {
        RecordReader r(bytes);
        r.skip(2); // type
        const std::int32_t width = r.s16(), height = r.s16();
        const std::uint32_t rowBytes = r.u16();
        const std::uint32_t planes = r.u8(), bitCount = r.u8();
        if (planes != 1
            || (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24
                && bitCount != 32))
            return std::nullopt;
        if (width <= 0 || height <= 0 || rowBytes < (std::uint32_t(width) * bitCount + 7) / 8)
            return std::nullopt;
        r.require(std::uint64_t(rowBytes) * std::uint64_t(height), 1);
        // As a packed top-down DIB: header, the colours, rows padded to whole double words.
        const std::uint32_t colors = bitCount <= 8 ? 1U << bitCount : 0;
        QByteArray dib;
        const auto put32 = [&dib](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                dib.append(char((v >> (8 * i)) & 0xFF));
        };
        put32(40);
        put32(std::uint32_t(width));
        put32(std::uint32_t(-height));
        put32(1 | bitCount << 16);
        for (int i = 0; i < 4; ++i)
            put32(0);
        put32(colors);
        put32(0);
        for (std::uint32_t i = 0; i < colors; ++i) {
            // The system's colours fill the table from both ends, as its palette: the first
            // and last ten in eight bits, eight in four.
            const std::size_t ends = bitCount == 4 ? 8 : system.size() / 2;
            QRgb c = qRgb(0, 0, 0);
            if (bitCount == 1)
                c = i == 0 ? zeros : ones;
            else if (i < ends)
                c = system[i];
            else if (colors - i <= ends)
                c = system[system.size() - (colors - i)];
            put32(c & 0xFFFFFF);
        }
        const std::uint32_t dibRow = (std::uint32_t(width) * bitCount + 31) / 32 * 4;
        for (std::int32_t y = 0; y < height; ++y) {
            const std::string_view row = r.bytes(rowBytes);
            dib.append(row.data(), qsizetype(std::min(rowBytes, dibRow)));
            dib.append(qsizetype(dibRow - std::min(rowBytes, dibRow)), '\0');
        }
        return decodeDib(std::string_view(dib.constData(), std::size_t(dib.size())), {}, budget);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace metafile_helper
