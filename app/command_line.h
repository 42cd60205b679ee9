// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The program's command line: lumora-viewer [OPTION]... [FILE | FOLDER]. It is read before
// any window system is reached, so --help, --version and a wrong option work without a
// display. Qt's own options (-platform, -display, -style, ...) are kept apart and handed to
// Qt unchanged.
struct CommandLine
{
    enum class Action {
        Run, // start the viewer, with `path` when one was given
        Help, // print the help and end
        Version, // print the version and end
        Error, // print `error` and a hint on standard error, end with status 2
    };
    Action action = Action::Run;
    // The FILE or FOLDER as given (bytes that are not UTF-8 carried losslessly); empty when
    // none. `pathGiven` tells an empty argument from no argument.
    QString path;
    bool pathGiven = false;
    QString error;
    // The program name and Qt's own options with their values, in their order.
    QList<QByteArray> qtArguments;
};

// Reads the arguments; arguments[0] is the program's name.
CommandLine parseCommandLine(const QList<QByteArray>& arguments);

QString helpText();
QString versionText();

// Prints what a Help, Version or Error result asks for and returns the exit status: 0, or 2
// for an error.
int reportCommandLine(const CommandLine& command);

// `given` made absolute against `workingFolder` and cleaned ("a/../b" is "b").
QString absoluteGivenPath(const QString& given, const QString& workingFolder);

// A FILE or FOLDER (absolute) looked at once: why it cannot be opened (the system's reason,
// as "No such file or directory"; empty when it exists), and as the browser shows it, the
// folder to open and the file to choose in it (empty for a folder).
struct GivenPath
{
    QString path;
    QString problem;
    QString folder;
    QString fileName;
};
GivenPath examinePath(const QString& path);
// The message for a FILE or FOLDER that cannot be opened.
QString cannotOpenText(const QString& path, const QString& reason);

// The process's working folder, losslessly even when its name is not UTF-8.
QString currentFolder();

// An argc/argv pair for QApplication that lives as long as this object.
class QtArgv
{
public:
    explicit QtArgv(const QList<QByteArray>& arguments);
    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

private:
    QList<QByteArray> storage_;
    QList<char*> pointers_;
    int argc_ = 0;
};
