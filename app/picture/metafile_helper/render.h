// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace metafile_helper {

// Draws an SVG onto a white picture of `size` with QtSvg, stretched to fill it. The text is
// released as soon as it is parsed. Needs a QGuiApplication for the fonts. Throws
// std::runtime_error when QtSvg cannot read the SVG or the pixels cannot be allocated.
QImage renderSvg(std::string svg, QSize size);

} // namespace metafile_helper
