// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// What the end-to-end tests share about the viewer on the screen: how long a wait may take,
// the texts its windows are found by, and where their screenshots go.
namespace e2e {

// Generous for a loaded two-core machine; the normal case takes a fraction of a second.
inline constexpr int timeoutMs = 20000;

// The main window's title before the folder or file it names.
inline const QString titlePrefix = QStringLiteral("Lumora Viewer 99  - ");
// xdotool patterns: any window of the program, and its message boxes.
inline const QString anyWindow = QStringLiteral("^Lumora Viewer");
inline const QString messageBox = QStringLiteral("^Lumora Viewer 99$");

// The first entry of the file list, inside the main window.
inline constexpr int firstFileX = 30;
inline constexpr int firstFileY = 207;

// Where the screenshots of the tests are saved, to be looked at after a run.
inline const QString shots = QStringLiteral(LUMORA_BUILD_DIR "/screenshots/");

} // namespace e2e
