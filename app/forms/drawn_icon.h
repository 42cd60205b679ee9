// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QIcon>
#include <QPainter>
#include <functional>

namespace forms {

// An icon of `side` x `side` logical pixels drawn by `draw` (in logical coordinates, smoothed)
// for both usual pixel ratios: cheaper than reading a style's icon from its image files. It is
// drawn when first shown, at the pixel ratio shown: the same pixels as an icon drawn at both
// ratios ahead, without drawing the one a screen does not use or an icon never shown.
QIcon drawnIcon(int side, std::function<void(QPainter&)> draw);

} // namespace forms
