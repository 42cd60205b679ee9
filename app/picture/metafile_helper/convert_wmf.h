#pragma once

#include "app/picture/metafile_helper/converted.h"

#include <string_view>

namespace metafile_helper {

// Converts a WMF file's bytes to SVG with libwmf's SVG device. Throws std::runtime_error
// when libwmf refuses the file.
Converted convertWmf(std::string_view bytes);

} // namespace metafile_helper
