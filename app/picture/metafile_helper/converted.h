// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_header.h"

#include <string>

namespace metafile_helper {

// A metafile as SVG whose root element has the natural size.
struct Converted
{
    std::string svg;
    forms::PixelSize size;
};

} // namespace metafile_helper
