// SPDX-License-Identifier: GPL-2.0-or-later
#include "fileops/copy_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// One page with a folded top-right corner and three lines of text, its top-left at `at`.
void drawPage(QPainter& painter, QPoint at)
{
    constexpr int width = 11, height = 14, fold = 4;
    const QPointF o(at.x() + 0.5, at.y() + 0.5); // on pixel centres: crisp one-pixel lines
    QPainterPath outline;
    outline.moveTo(o);
    outline.lineTo(o + QPointF(width - fold, 0));
    outline.lineTo(o + QPointF(width, fold));
    outline.lineTo(o + QPointF(width, height));
    outline.lineTo(o + QPointF(0, height));
    outline.closeSubpath();
    painter.setPen(QPen(QColor(64, 64, 64), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    // The fold.
    painter.setBrush(QColor(192, 192, 192));
    QPainterPath corner;
    corner.moveTo(o + QPointF(width - fold, 0));
    corner.lineTo(o + QPointF(width - fold, fold));
    corner.lineTo(o + QPointF(width, fold));
    corner.closeSubpath();
    painter.drawPath(corner);
    // Lines of text.
    painter.setPen(QPen(QColor(0, 0, 160), 1));
    for (int line = 0; line < 3; ++line) {
        const qreal y = o.y() + 6 + 2 * line;
        painter.drawLine(QPointF(o.x() + 2, y), QPointF(o.x() + width - 2 - (line == 2) * 3, y));
    }
}

} // namespace

QImage copyIcon()
{
    QImage icon(20, 20, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    drawPage(painter, QPoint(1, 1)); // the original, behind
    drawPage(painter, QPoint(7, 5)); // the copy, in front
    return icon;
}
