// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace forms {

// An icon of `side` x `side` logical pixels drawn by `draw` (in logical coordinates, smoothed)
// for both usual pixel ratios: cheaper than reading a style's icon from its image files.
template <typename Draw> QIcon drawnIcon(int side, const Draw& draw)
{
    QIcon icon;
    for (const int ratio : { 1, 2 }) {
        QPixmap pixmap(side * ratio, side * ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        draw(painter);
        painter.end();
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace forms
