// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Shapes cut to a rectangle before the painter sees them: Qt rasterizes, flattens and strokes
// every edge at its full length, and a few points reaching millions of pixels past a small
// picture took it minutes.

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

namespace metafile_helper {

// A closed polygon cut to a rectangle (Sutherland-Hodgman): what it fills inside the rectangle
// is kept, its winding too, under either fill rule.
QPolygonF cutPolygon(QPolygonF polygon, const QRectF& box);

// The pieces of an open line inside a rectangle (Liang-Barsky on each segment).
QPainterPath cutLine(const QPolygonF& line, const QRectF& box);

} // namespace metafile_helper
