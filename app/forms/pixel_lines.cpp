// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/pixel_lines.h"

#include <QPaintEngine>
#include <algorithm>
#include <cmath>

namespace forms {

bool drawsWholePixels(const QPainter& painter)
{
    // The device's transform holds its pixel ratio: a ratio other than 1 scales it.
    const QPaintEngine* engine = painter.paintEngine();
    // A painter that is not active has no engine and is refused here.
    if (!engine || engine->type() != QPaintEngine::Raster
        || painter.testRenderHint(QPainter::Antialiasing) || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform shift = painter.deviceTransform();
    // Transform types are ordered by complexity, so this lets through only no transform or a
    // shift. A shift of 3.5 fails, as trunc gives 3.
    return shift.type() <= QTransform::TxTranslate && shift.dx() == std::trunc(shift.dx())
        && shift.dy() == std::trunc(shift.dy());
}

void fillLine(QPainter& painter, QPoint from, QPoint to, const QColor& color)
{
    // The corners are sorted because a QRect built from reversed ones is not valid. From (5,2) to
    // (1,2) gives x 1 to 5, a width of 5.
    painter.fillRect(QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                         QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()))),
        color);
}

void fillRing(QPainter& painter, const QRect& area, const QColor& color)
{
    if (area.width() == 1 && area.height() == 1)
        return; // the pen draws no rectangle of no size
    // Two pixels or fewer across leave no interior, so the ring is the whole area.
    if (area.width() <= 2 || area.height() <= 2) {
        painter.fillRect(area, color);
        return;
    }
    painter.fillRect(area.left(), area.top(), area.width(), 1, color);
    painter.fillRect(area.left(), area.bottom(), area.width(), 1, color);
    // The sides skip the corner rows, so no pixel is blended twice in a translucent color: 5 by 4
    // gives 5 + 5 + 2 + 2 = 14 pixels.
    painter.fillRect(area.left(), area.top() + 1, 1, area.height() - 2, color);
    painter.fillRect(area.right(), area.top() + 1, 1, area.height() - 2, color);
}

} // namespace forms
