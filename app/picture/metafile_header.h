// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// What a metafile's first bytes say: its kind and the natural size its header records.
// Plain C++ without Qt, shared by the viewer and the lumora-metafile helper process.

#include <cstdint>
#include <optional>
#include <string_view>

namespace forms {

enum class MetafileKind { None, Wmf, Emf };

// A size in pixels at 96 dpi.
struct PixelSize
{
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Tells a metafile from its first bytes: a placeable WMF (magic 0x9AC6CDD7), a standard WMF
// header (type 1 or 2, 9-word header, version 1.0 or 3.0), or an EMF header record (type 1,
// " EMF" signature at offset 40). 44 bytes are enough to tell every kind.
MetafileKind metafileKindOf(std::string_view head);

// The size recorded by a placeable WMF header: its bounding box in logical units over its
// units per inch, at 96 dpi (truncated, as libwmf's display size). Empty when the bytes do
// not start with a placeable header or the header is unusable (zero units per inch).
std::optional<PixelSize> placeableWmfSize(std::string_view bytes);

// The size recorded by an EMF header: rclFrame (0.01 mm units) at 96 dpi, truncated; this
// matches the sizes of the reference corpus best. A header whose frame is empty falls back
// to rclBounds (inclusive device units). Empty when the bytes are no EMF header.
std::optional<PixelSize> emfHeaderSize(std::string_view bytes);

} // namespace forms
