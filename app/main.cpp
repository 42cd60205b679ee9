// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/application.h"
#include "app/command_line.h"
#include "app/picture/heap_policy.h"
#include "app/startup_probe.h"

#include <QApplication>

// Parses the command line before QApplication exists, so any action but Run is reported and
// returns without starting the GUI.
int main(int argc, char** argv)
{
    forms::mapLargeBlocksApart();
    const CommandLine command = parseCommandLine({ argv, argv + argc });
    if (command.action != CommandLine::Action::Run)
        return reportCommandLine(command);
    // Declared before app so that it outlives it: QApplication refers to argc and argv throughout
    // its life.
    QtArgv qtArgv(command.qtArguments);
    QApplication app(qtArgv.argc(), qtArgv.argv());
    setUpApplication();
    exitWhenFirstDrawnIfAsked();
    return runViewer(command.path, command.pathGiven);
}
