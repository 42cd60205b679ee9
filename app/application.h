// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// The running program as a desktop application: its name, version, desktop entry and icon,
// which every window shows.
void setUpApplication();

// Runs the viewer until it ends and returns its exit status. A `givenPath` (as given, relative
// to the working folder) that exists is opened, or handed to the copy that is running already;
// one that does not exist is reported and the viewer starts as without it.
int runViewer(const QString& givenPath, bool pathGiven);
