// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/cut_geometry.h"

#include <algorithm>

namespace metafile_helper {

// Trims polygons and open lines to a rectangle by arithmetic on their points. cutPolygon sends the
// whole outline past the four sides in turn, each pass working on the points the last one left,
// while cutLine cuts each segment on its own and joins those that still meet.
QPolygonF cutPolygon(QPolygonF polygon, const QRectF& box)
{
    const auto cutBy = [&](auto inside, auto cross) {
        QPolygonF out;
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            // The index wraps around, so the closing edge is cut as well.
            const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            if (inside(a))
                out << a;
            if (inside(a) != inside(b))
                out << cross(a, b);
        }
        polygon = out;
    };
    // The division is sound because cutBy asks for a crossing only when a and b lie on different
    // sides, so their x differs; atY relies on the same for y.
    const auto atX = [](QPointF a, QPointF b, double x) {
        return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
    const auto atY = [](QPointF a, QPointF b, double y) {
        return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
    cutBy([&](QPointF p) { return p.x() >= box.left(); },
        [&](QPointF a, QPointF b) { return atX(a, b, box.left()); });
    cutBy([&](QPointF p) { return p.x() <= box.right(); },
        [&](QPointF a, QPointF b) { return atX(a, b, box.right()); });
    cutBy([&](QPointF p) { return p.y() >= box.top(); },
        [&](QPointF a, QPointF b) { return atY(a, b, box.top()); });
    cutBy([&](QPointF p) { return p.y() <= box.bottom(); },
        [&](QPointF a, QPointF b) { return atY(a, b, box.bottom()); });
    return polygon;
}

QPainterPath cutLine(const QPolygonF& line, const QRectF& box)
{
    QPainterPath pieces;
    bool open = false;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], d = line[i + 1] - line[i];
        // The visible part of the segment as fractions of its length. From x = -10 to 30 in a box
        // from 0 to 10, t0 becomes 0.25 and t1 0.5.
        double t0 = 0, t1 = 1;
        const auto edge = [&](double p, double q) {
            // The segment runs parallel to this side, so it is kept or dropped whole.
            if (p == 0)
                return q >= 0;
            const double r = q / p;
            if (p < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            return t0 <= t1;
        };
        if (!(edge(-d.x(), a.x() - box.left()) && edge(d.x(), box.right() - a.x())
                && edge(-d.y(), a.y() - box.top()) && edge(d.y(), box.bottom() - a.y()))) {
            open = false;
            continue;
        }
        // A new piece starts only where the previous segment did not end at a inside the box.
        if (!open || t0 > 0)
            pieces.moveTo(a + t0 * d);
        pieces.lineTo(a + t1 * d);
        open = t1 >= 1;
    }
    return pieces;
}

} // namespace metafile_helper
