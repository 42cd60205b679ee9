// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

// The pictures of the PicFolder dialog, drawn at run time.

// The button's icon: a yellow folder with a landscape picture on it, 36 x 29.
QImage folderWithPicture();

// The five category folders as yellow folder icons with their names, 117 x 70: For Work,
// Future Use and HomePage in the first row, Personal and Temp in the second.
QImage categoryFolders();
