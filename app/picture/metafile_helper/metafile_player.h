// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <string_view>

namespace metafile_helper {

// Plays a WMF or EMF file's records onto a white picture of `pixels`, the frame its header
// records filling it. Throws std::runtime_error when the file's structure is unusable (a
// record past the file's end, counts past their bounds) or the pixels cannot be allocated.
// `depth`: how deep in metafiles drawn inside others this one is.
QImage playMetafile(std::string_view bytes, QSize pixels, int depth = 0);

// Whether the player can play the file: its records fit the file, and it draws in records
// the player plays, in a frame of its own. No drawing, no fonts.
bool playable(std::string_view bytes);

// The players of each kind, onto a painter over `pixels` output pixels.

void playEmf(std::string_view bytes, QPainter& painter, QSize pixels, int depth = 0);
void playWmf(std::string_view bytes, QPainter& painter, QSize pixels);
bool emfPlayable(std::string_view bytes);
bool wmfPlayable(std::string_view bytes);

} // namespace metafile_helper
