// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_header.h"

#include <string>

namespace metafile_helper {

// Gives the converters' SVG the natural size: the root element's width and height become
// `size` and its drawing, in the converter's own coordinates, is stretched onto that area
// (viewBox, preserveAspectRatio none). Throws std::runtime_error when the root element is
// missing or has no usable size.
std::string withRootSize(const std::string& svg, forms::PixelSize size);

} // namespace metafile_helper
