// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

namespace forms {

// The absolute path of the program `name`, looked up in the absolute entries of PATH only: an
// empty or relative entry ("", ".", "bin") names a folder relative to wherever we are, which
// follows the browser, so a file of that name in a browsed folder would run. Empty when no
// absolute entry holds an executable of that name.
QString findProgram(const QString& name);

// The folder external programs are started in: one of our choosing, never the browsed one.
QString programStartFolder();

} // namespace forms
