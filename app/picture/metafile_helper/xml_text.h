// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace metafile_helper {

// A metafile's 8-bit text (Windows-1252) as XML character data in plain ASCII: markup
// characters escaped, other characters as numeric references, characters XML does not
// allow dropped. libwmf writes text strings into its SVG as they are.
std::string xmlText(std::string_view windows1252);

} // namespace metafile_helper
