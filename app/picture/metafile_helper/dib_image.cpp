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

} // namespace

// The bitmap goes to the bitmap family's decoder, which checks every size and offset in it.
std::optional<QImage> decodeDib(std::string_view info, std::string_view bits, DibBudget& budget)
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
        QByteArray packed;
        packed.reserve(qsizetype(info.size()) + qsizetype(bits.size()));
        packed.append(info.data(), qsizetype(info.size()));
        packed.append(bits.data(), qsizetype(bits.size()));
        const std::optional<quint32> bitsAt
            = bits.empty() ? std::nullopt : std::optional(quint32(info.size()));
        QImage image = forms::decodePackedDib(packed, bitsAt);
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace metafile_helper
