// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/gdi_canvas.h"

#include <QString>
#include <string_view>
#include <vector>

namespace metafile_helper {

// Text bytes of a WMF or an EMF's 8-bit text record, decoded by the font's character set.
QString decodeText(std::string_view bytes, const GdiFont& font);

// UTF-16 text of an EMF record. Symbol fonts draw their own glyphs at Latin codes (or at
// U+F020..U+F0FF); those become the Unicode characters they show.
QString wideText(std::string_view bytes, const GdiFont& font);

// A record's advances, one a character it holds, for the decoded `shown`: a symbol mapped
// beyond the Basic Multilingual Plane takes two code units, the second with no advance of
// its own. Empty where they do not match.
std::vector<double> shownAdvances(const QString& shown, std::vector<double> advances);

// The font to draw a symbol font's mapped characters with (any that has them), else the
// font's own face.
QString drawnFace(const GdiFont& font);

} // namespace metafile_helper
