#pragma once

#include <QStringList>

// `lumora-bench load FILE...`: loads each file as a click in "Auto-Fit Size" does and prints
// one tab-separated line per file: path, ok or fail, WxH or the failure's text, milliseconds.
int benchLoad(const QStringList& files);
