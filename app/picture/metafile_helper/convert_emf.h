// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/converted.h"

#include <string_view>

namespace metafile_helper {

// Converts an EMF file's bytes to SVG with libemf2svg. Throws std::runtime_error when the
// header is unusable, a comment record lies about the sizes in it (libemf2svg trusts them and
// reads past the file), or libemf2svg refuses the file.
Converted convertEmf(std::string_view bytes);

} // namespace metafile_helper
