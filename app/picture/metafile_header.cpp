// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_header.h"

#include <algorithm>
#include <cstdlib>

namespace forms {

namespace {

// Recognises WMF and EMF data by values at fixed offsets and computes the natural size from the
// header's numbers. The little-endian readers check no bounds, so their callers compare the length
// before reading; a new caller must do the same. Both size functions repeat the test for their own
// kind, so they can be called on bytes of any kind, without metafileKindOf first.
std::uint32_t readU32(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

std::uint16_t readU16(std::string_view bytes, std::size_t offset)
{
    return std::uint16_t(static_cast<unsigned char>(bytes[offset])
        | static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

std::int16_t readS16(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::int16_t>(readU16(bytes, offset));
}

std::int32_t readS32(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::int32_t>(readU32(bytes, offset));
}

constexpr std::uint32_t placeableMagic = 0x9AC6CDD7;
constexpr std::size_t placeableHeaderSize = 22;
constexpr std::size_t emfSignatureOffset = 40;
constexpr std::size_t emfHeaderMinimum = 88; // through szlMillimeters

bool isPlaceableWmf(std::string_view head)
{
    return head.size() >= 4 && readU32(head, 0) == placeableMagic;
}

bool isStandardWmf(std::string_view head)
{
    if (head.size() < 6)
        return false;
    const auto type = readU16(head, 0);
    const auto headerWords = readU16(head, 2);
    const auto version = readU16(head, 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool isEmf(std::string_view head)
{
    // The length test has to come first, as it covers both the read at 0 and the signature.
    return head.size() >= emfSignatureOffset + 4 && readU32(head, 0) == 1
        && head.substr(emfSignatureOffset, 4) == " EMF";
}

} // namespace

MetafileKind metafileKindOf(std::string_view head)
{
    if (isPlaceableWmf(head) || isStandardWmf(head))
        return MetafileKind::Wmf;
    if (isEmf(head))
        return MetafileKind::Emf;
    return MetafileKind::None;
}

std::optional<PixelSize> placeableWmfSize(std::string_view bytes)
{
    if (bytes.size() < placeableHeaderSize || !isPlaceableWmf(bytes))
        return std::nullopt;
    // Widened to 64 bits so that neither the differences nor the products with 96 can overflow.
    const std::int64_t left = readS16(bytes, 6);
    const std::int64_t top = readS16(bytes, 8);
    const std::int64_t right = readS16(bytes, 10);
    const std::int64_t bottom = readS16(bytes, 12);
    const std::int64_t unitsPerInch = readU16(bytes, 14);
    if (unitsPerInch == 0)
        return std::nullopt;
    // The absolute value accepts a box with swapped corners. A box 2880 units wide at 1440 units
    // per inch gives 2880 * 96 / 1440 = 192 pixels. A very small box truncates to 0, which the
    // caller has to handle.
    return PixelSize { std::abs(right - left) * 96 / unitsPerInch,
        std::abs(bottom - top) * 96 / unitsPerInch };
}

std::optional<PixelSize> emfHeaderSize(std::string_view bytes)
{
    if (bytes.size() < emfHeaderMinimum || !isEmf(bytes))
        return std::nullopt;
    const std::int64_t frameWidth = std::int64_t(readS32(bytes, 32)) - readS32(bytes, 24);
    const std::int64_t frameHeight = std::int64_t(readS32(bytes, 36)) - readS32(bytes, 28);
    // A frame 2540 units wide is one inch, so 96 pixels; one of 20 units would truncate to 0 and
    // is raised to 1.
    if (frameWidth > 0 && frameHeight > 0) {
        // A frame smaller than a pixel still shows as one.
        return PixelSize { std::max<std::int64_t>(1, frameWidth * 96 / 2540),
            std::max<std::int64_t>(1, frameHeight * 96 / 2540) };
    }
    // Both edges belong to the bounds, hence the 1: from 0 to 99 is 100 units. Reversed bounds
    // give a size of 0 rather than nullopt, so a caller must still test for it.
    const std::int64_t boundsWidth = std::int64_t(readS32(bytes, 16)) - readS32(bytes, 8) + 1;
    const std::int64_t boundsHeight = std::int64_t(readS32(bytes, 20)) - readS32(bytes, 12) + 1;
    return PixelSize { std::max<std::int64_t>(0, boundsWidth),
        std::max<std::int64_t>(0, boundsHeight) };
}

} // namespace forms
