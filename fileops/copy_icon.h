// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

// The copy dialog's icon: two overlapping document pages, 20 x 20 pixels, drawn at run time.
QImage copyIcon();
