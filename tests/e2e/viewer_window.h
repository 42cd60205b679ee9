// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tests/e2e/xharness.h"

namespace e2e {

// xdotool's pattern of the viewer's main window.
inline const QString mainWindow = QStringLiteral("^Lumora Viewer 99  - ");

// Clicks the first entry of the main window's File list until the title names `path`, trying
// the row below menu bars of the heights the fonts give; false when the title never names it.
// `shift` moves the click along the row, so that two clicks in a row at one place are not
// taken for a double click.
bool showFirstFile(const XSession& session, XWindowId main, const QString& path, int shift = 0);

} // namespace e2e
