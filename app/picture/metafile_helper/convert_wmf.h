// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/converted.h"

#include <QRectF>
#include <string_view>

namespace metafile_helper {

// Converts a WMF file's bytes to SVG with libwmf's SVG device. Throws std::runtime_error
// when libwmf refuses the file.
Converted convertWmf(std::string_view bytes);

// A WMF file's frame: the natural size, its placeable header's, else libwmf's estimate from
// the extent it scans (no drawing); and for a file without a placeable header, the box that
// scan found the drawing in, in logical units, which frames a file that sets no window of its
// own. Throws std::runtime_error when there is no usable size.
struct WmfFrame
{
    forms::PixelSize natural;
    QRectF drawn;
};
WmfFrame wmfFrame(std::string_view bytes);

} // namespace metafile_helper
