// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

// The pictures of the preference dialogs and the About box, drawn when asked for.
namespace artwork {

QImage folderButton(); // the default folder: an open folder with a star
QImage trayButton(); // start in the tray: the end of a task bar with its icons
QImage speedButton(); // the slideshow's speed: a stopwatch
QImage trayStrip(); // the strip over the tray choice: a task bar's end with a clock
QImage product(); // the product: a picture frame on its box
QImage webButton(); // the home page: a globe

} // namespace artwork
