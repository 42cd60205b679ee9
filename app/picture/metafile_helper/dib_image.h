// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace metafile_helper {

class RecordReader;

// `count` palette entries of a record (red, green, blue, flags), checked against it.
std::vector<QRgb> readPaletteEntries(RecordReader& r, std::uint32_t count);

// The most pixels the bitmaps of one metafile, with those nested in it, may decode to.
inline constexpr std::uint64_t dibPixels = 64ULL << 20;

// What the bitmaps of one metafile may cost in decoded pixels, counted from their headers
// before any of them is decoded.
class DibBudget
{
public:
    explicit DibBudget(std::uint64_t pixels)
        : left_(pixels)
    { }
    // Takes `pixels` from what is left; false when they do not fit.
    bool take(std::uint64_t pixels)
    {
        if (pixels > left_)
            return false;
        left_ -= pixels;
        return true;
    }

private:
    std::uint64_t left_;
};

// A device-independent bitmap of a metafile record: its header with colour table (`info`)
// and its pixel rows (`bits`; empty when they follow the colour table in `info`, as in a
// packed DIB). Empty when the bitmap is unreadable or over the budget. With a `palette`, the
// colour table holds 16-bit indices into it (DIB_PAL_COLORS), not colours.
std::optional<QImage> decodeDib(std::string_view info, std::string_view bits, DibBudget& budget,
    const std::vector<QRgb>* palette = nullptr);

// A device-dependent bitmap of an old WMF record (Bitmap16: its size, bits a pixel and rows
// of whole words, top row first). A one-bit one draws its 0 bits in `zeros` and its 1 bits in
// `ones`, as GDI puts such a bitmap onto a colour page; four and eight bits index the
// system's colours; 24 and 32 bits are blue, green, red.
std::optional<QImage> decodeBitmap16(std::string_view bytes, QRgb zeros, QRgb ones,
    const std::vector<QRgb>& system, DibBudget& budget);

} // namespace metafile_helper
