// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

// The pictures of the speed dialog, drawn at run time.

// The marker under the current level's button: a hand pointing up, 24 x 24.
QImage pointingHand();

// The optimisation button's picture: a magic wand with sparks, 48 x 48.
QImage magicWand();
