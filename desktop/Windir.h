// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// The folder that holds the wallpaper copy, $XDG_DATA_HOME/lumora-viewer, made when missing;
// empty text when it cannot be made.
QString WindowsDirectory();
