// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/converted.h"

#include <string>
#include <string_view>

namespace metafile_helper {

// Converts an EMF file's bytes to SVG with libemf2svg. Throws std::runtime_error when the
// header is unusable or libemf2svg refuses the file.
Converted convertEmf(std::string_view bytes);

// The file as libemf2svg may be given it, which trusts the sizes in comment records and reads
// past the file where they lie: a comment whose data runs past its record, or whose EMF+
// records run past its data, made a plain comment of its record's size; all else as it stands.
std::string withSoundComments(std::string_view bytes);

} // namespace metafile_helper
