// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_header.h"

#include <QRectF>
#include <string_view>

namespace metafile_helper {

// A metafile's frame: its natural size, and for a WMF without a placeable header the box its
// drawing lies in (logical units), which frames such a file when it sets no window of its
// own before it draws.
struct MetafileFrame
{
    forms::PixelSize natural;
    QRectF drawn;
};

// A WMF file's frame: the placeable header's size, else libwmf's estimate from the extent its
// scan of the records finds (nothing is drawn), with that extent. Throws std::runtime_error
// when there is no usable size.
MetafileFrame wmfFrame(std::string_view bytes);

} // namespace metafile_helper
