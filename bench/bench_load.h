// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QStringList>

// `lumora-bench load FILE...`: loads each file as a click in "Auto-Fit Size" does and prints
// one tab-separated line per file: path, ok or fail, WxH or the failure's text, milliseconds.
// With --full first, the time includes the full-size pixels, and the program's own peak
// memory follows them.
int benchLoad(QStringList files);
