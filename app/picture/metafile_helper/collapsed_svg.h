// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string_view>

namespace metafile_helper {

// Whether an SVG has lost its geometry: at least 20 numbers in its elements' coordinates,
// sizes, path data and font sizes, and 99 % or more of them zero. libemf2svg 1.1.0 writes
// such an SVG for some EMF files (UML diagrams), a blank page with the text piled at one
// point. The root element's own size does not count.
bool collapsedGeometry(std::string_view svg);

} // namespace metafile_helper
