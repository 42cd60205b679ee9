// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/dib_image.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <string_view>

namespace metafile_helper {

// Plays a WMF or EMF file's records onto a white picture of `pixels`, the frame its header
// records filling it. Throws std::runtime_error when the file's structure is unusable (a
// record past the file's end, counts past their bounds) or the pixels cannot be allocated.
// `wmfDrawn`, when not empty, is the box a WMF without a placeable header draws in (logical
// units): it frames such a file when the file sets no window of its own before it draws.
QImage playMetafile(std::string_view bytes, QSize pixels, QRectF wmfDrawn = {});

// Whether the player can play the file: its records fit the file, and it draws in a frame of
// its own or, for a WMF, in the box `wmfDrawn` when that is known. No drawing, no fonts.
bool playable(std::string_view bytes, bool wmfDrawnKnown = false);

// What a metafile nested in another shares with it: the bitmaps' budget, and how deep it lies
// (the outermost file at 0).
struct Nesting
{
    DibBudget& budget;
    int depth = 0;
};

// The players of each kind, onto a painter over `pixels` output pixels, placed by the
// painter's transform and clip.

void playEmf(std::string_view bytes, QPainter& painter, QSize pixels, Nesting nesting);
// `drawn`: see playMetafile's `wmfDrawn`.
void playWmf(
    std::string_view bytes, QPainter& painter, QSize pixels, Nesting nesting, QRectF drawn = {});
bool emfPlayable(std::string_view bytes);
bool wmfPlayable(std::string_view bytes, bool drawnKnown);

} // namespace metafile_helper
