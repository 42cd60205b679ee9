// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/converted.h"

#include <string>
#include <string_view>

namespace metafile_helper {

// Converts an EMF file's bytes to SVG with libemf2svg. Throws std::runtime_error when the
// header is unusable or libemf2svg refuses the file.
Converted convertEmf(std::string_view bytes);

// The file as libemf2svg may be given it, which trusts the sizes inside records and reads past
// the file where they lie: the records that fit the file, up to the first that does not, each
// comment only when its data and the EMF+ records in it fit it, an end record, and the
// header's byte and record counts made to match.
std::string wholeEmfRecords(std::string_view bytes);

} // namespace metafile_helper
