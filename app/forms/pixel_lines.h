// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

namespace forms {

// Lines one pixel wide along whole pixels, filled as rectangles: the very pixels a pen of one
// pixel draws along them, for a small part of the cost (the pen's stroker walks the line pixel
// by pixel; a filled rectangle is a row copy).

// Whether `painter` draws whole pixels one to one, so that a filled rectangle covers exactly the
// pixels of a line of one pixel along it: the raster engine at a pixel ratio of 1, a shift by
// whole pixels only, no antialiasing, full opacity, plain source-over.
bool drawsWholePixels(const QPainter& painter);

// The pixels that painter.drawLine(from, to) draws with a solid pen of one pixel in `color`, for
// a horizontal or vertical line: both ends included.
void fillLine(QPainter& painter, QPoint from, QPoint to, const QColor& color);

// The pixels that painter.drawRect(area.adjusted(0, 0, -1, -1)) draws with a solid pen of one
// pixel in `color` and no brush: the ring of pixels just inside `area`.
void fillRing(QPainter& painter, const QRect& area, const QColor& color);

} // namespace forms
