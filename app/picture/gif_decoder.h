// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <functional>
#include <optional>

namespace forms {

// Reads up to `length` bytes at `offset` of a file into `into`; gives how many it read.
using GifReader = std::function<qint64(qint64 offset, char* into, qint64 length)>;

// The first frame of a GIF, the file's structure read by giflib and its LZW data by our own
// decoder, in exactly the pixels Qt's GIF reader makes of it, made drawable as the viewer draws
// them: Format_RGB32, or Format_ARGB32_Premultiplied when a transparent index is declared
// before the frame (which gives that index's pixels alpha 0). The canvas is Qt's: the logical
// screen, or the frame's extent where the screen gives none. `canvas` is the size the caller
// expects and has budgeted for (Qt's reader tells it from its header scan); nothing else is
// decoded. Besides the pixels it holds the frame's indices (a byte a pixel) and its LZW data.
//
// Empty for every file outside the plain case in which the two read a GIF alike, which Qt's
// reader then decodes as before: a file giflib finds broken or cut short, LZW data that is not
// plainly valid (a code past the next free one, a string first after a clear, fewer pixels
// than the frame's), a canvas of another size or at Qt's limit, a first frame that does not
// fill the canvas exactly, an LZW code size outside 2-8, a graphic control block of another
// length than 4, an interlaced frame of 3 or 4 rows (Qt's row order differs there). Pure
// function of the bytes: safe on any thread; never throws.
std::optional<QImage> decodeGifFrame(const GifReader& read, QSize canvas);

} // namespace forms
