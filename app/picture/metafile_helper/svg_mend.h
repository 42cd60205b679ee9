// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

namespace metafile_helper {

// Mends the converters' SVG where QtSvg would draw it otherwise than they mean.

// libemf2svg starts some dashed paths with a line instead of a move ("L x,y M ..."); QtSvg
// draws that line from the origin, a stray line across the picture. The first line becomes a
// move.
std::string withPathsStartingAtMoves(std::string svg);

// libwmf writes polylines without a fill, and SVG fills them black by default; a metafile's
// polyline is never filled.
std::string withUnfilledPolylines(std::string svg);

// Inkscape places each part of a label with a <tspan> of its own position, which QtSvg
// ignores, running the parts on as one line. Each such part becomes a <text> of its own, with
// its parent's attributes. Throws std::runtime_error when the SVG is not well-formed.
std::string withPositionedTextParts(const std::string& svg);

} // namespace metafile_helper
