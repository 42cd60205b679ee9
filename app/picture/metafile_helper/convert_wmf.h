// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/converted.h"

#include <string_view>

namespace metafile_helper {

// Converts a WMF file's bytes to SVG with libwmf's SVG device. Throws std::runtime_error
// when libwmf refuses the file.
Converted convertWmf(std::string_view bytes);

// A WMF file's natural size: its placeable header's, else libwmf's estimate from the extent
// it scans (no drawing). Throws std::runtime_error when there is none.
forms::PixelSize wmfNaturalSize(std::string_view bytes);

} // namespace metafile_helper
