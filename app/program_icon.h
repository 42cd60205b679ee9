// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QIcon>
#include <QList>

// The program's icon (data/lumora-viewer.svg). The window system asks for it at the sizes of
// programIconStoredSizes() when the first window appears: those come drawn already, stored
// with the program as the SVG renderer drew them, so that start-up loads no SVG renderer.
// Any other size, mode or pixel ratio is drawn from the SVG, loaded when first asked.
QIcon programIcon();

// The sizes stored drawn (square, in pixels).
QList<int> programIconStoredSizes();
// The stored drawing at `side` (premultiplied ARGB32); null for a size not stored.
QImage storedProgramIcon(int side);
// The icon drawn from the SVG itself.
QIcon svgProgramIcon();
