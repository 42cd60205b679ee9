// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/gdi_canvas.h"
#include "app/picture/metafile_helper/metafile_player.h"

#include <optional>
#include <string_view>

namespace metafile_helper {

// Plays a metafile that an EMF comment carries into its place on `canvas`: the WMF an EMF was
// made from (filling the frame of `pixels`), or an EMF among the formats of a multi-format
// comment (in its output box). `comment` is the comment's data from its identifier on. A
// carried file that cannot be played, or lies deeper than the nesting bound, draws nothing.
void playEmbeddedMetafile(
    std::string_view comment, GdiCanvas& canvas, QSize pixels, const Nesting& nesting);

// Plays `bytes`, a WMF or EMF that another file carries, onto `canvas`: into `box` (logical
// units of the carrying file), or with no box filling the frame of `pixels`. Within the
// nesting bound only; a file that cannot be played draws what it drew before it failed.
void playCarriedMetafile(std::string_view bytes, std::optional<QRectF> box, GdiCanvas& canvas,
    QSize pixels, const Nesting& nesting);

} // namespace metafile_helper
