// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/command_line.h"

#include "app/forms/native_name.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns the raw argument bytes into a CommandLine, prints the answers that need no window, and
// works out which folder and file a path means. parseCommandLine settles on one action, and
// reportCommandLine prints and gives the exit status for those that end the program.
// absoluteGivenPath makes a path absolute, which examinePath relies on because it splits at the
// last slash. QtArgv lends a list of arguments as the writable argc/argv pair that QApplication
// wants.
const QString programName = QStringLiteral("lumora-viewer");

// Qt's own options (QGuiApplication, QApplication and the X11 platform). Those with a value
// take the next argument; the style options also come as -style=NAME.
const QList<QByteArray> qtOptionsWithValue = { "-platform", "-platformpluginpath", "-platformtheme",
    "-plugin", "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session", "-display",
    "-geometry", "-name", "-style", "-stylesheet" };
// Spelled with one dash, the form to which parseCommandLine reduces an option before it compares.
const QList<QByteArray> qtFlags = { "-reverse", "-widgetcount", "-sync" };
// Matched as prefixes: "-style=fusion" carries its value itself and takes nothing from the next
// argument.
const QList<QByteArray> qtOptionsWithEquals = { "-style=", "-stylesheet=", "-qmljsdebugger=" };

// Starts from a fresh CommandLine, so a path or Qt options gathered before the fault are dropped.
CommandLine failure(const QString& error)
{
    CommandLine result;
    result.action = CommandLine::Action::Error;
    result.error = error;
    return result;
}

} // namespace

// Walks the arguments once from the left, and the first help, version or faulty one ends the walk:
// "--help --bogus" gives the help, "--bogus --help" an error.
CommandLine parseCommandLine(const QList<QByteArray>& arguments)
{
    CommandLine result;
    // Qt expects a program name at index 0, so an empty argument list gets one too.
    result.qtArguments << (arguments.isEmpty() ? programName.toUtf8() : arguments.front());
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& arg = arguments[i];
        // A lone "-" is too short to be an option and counts as a path, as does whatever follows
        // "--".
        const bool isOption = !optionsEnded && arg.size() > 1 && arg.startsWith('-');
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (isOption) {
            if (arg == "-h" || arg == "--help") {
                result.action = CommandLine::Action::Help;
                return result;
            }
            if (arg == "--version") {
                result.action = CommandLine::Action::Version;
                return result;
            }
            // Qt reads its options with one dash or two.
            const QByteArray single = arg.startsWith("--") ? arg.mid(1) : arg;
            const auto startsQtOption
                = [&](const QByteArray& prefix) { return single.startsWith(prefix); };
            if (qtOptionsWithValue.contains(single)) {
                if (i + 1 == arguments.size())
                    return failure(QStringLiteral("option '%1' requires an argument")
                                       .arg(QString::fromLocal8Bit(arg)));
                result.qtArguments << arg << arguments[i + 1];
                // Steps over the value; otherwise "xcb" in "-platform xcb" would be read as the
                // FILE.
                ++i;
            } else if (qtFlags.contains(single)
                || std::any_of(
                    qtOptionsWithEquals.begin(), qtOptionsWithEquals.end(), startsQtOption)) {
                result.qtArguments << arg;
            } else {
                return failure(
                    QStringLiteral("unrecognized option '%1'").arg(QString::fromLocal8Bit(arg)));
            }
        } else if (result.pathGiven) {
            return failure(QStringLiteral("only one FILE or FOLDER can be given"));
        } else {
            result.path = forms::nameFromNative(arg);
            // Set for an empty argument as well, so a second path after "" is still refused.
            result.pathGiven = true;
        }
    }
    return result;
}

QString helpText()
{
    return QStringLiteral(
        "Usage: %1 [OPTION]... [FILE | FOLDER]\n"
        "Browse folders of pictures and view them: BMP, GIF, JPEG, ICO, CUR, WMF and EMF.\n"
        "\n"
        "With a FILE, the viewer opens the file's folder and shows the picture; with a\n"
        "FOLDER, it opens that folder. When the viewer is running already, the running copy\n"
        "shows the FILE or FOLDER and this start ends.\n"
        "\n"
        "  -h, --help     print this help and exit\n"
        "      --version  print the version and exit\n"
        "\n"
        "Qt's own options, such as -platform NAME, -display DISPLAY and -style STYLE, are\n"
        "passed on to Qt.\n")
        .arg(programName);
}

QString versionText()
{
    return QStringLiteral("%1 (Lumora Viewer 99) %2 (Build %3)\n")
        .arg(programName, LUMORA_VERSION, LUMORA_BUILD);
}

int reportCommandLine(const CommandLine& command)
{
    switch (command.action) {
    case CommandLine::Action::Help:
        // The temporary byte array lives until the whole statement ends, so the pointer stays
        // valid while fputs reads it.
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return EXIT_SUCCESS;
    case CommandLine::Action::Version:
        std::fputs(versionText().toLocal8Bit().constData(), stdout);
        return EXIT_SUCCESS;
    case CommandLine::Action::Error:
        // Both texts go in through one arg call, so a "%1" typed by the user and quoted in the
        // error is not replaced in turn.
        std::fputs(QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                       .arg(programName, command.error)
                       .toLocal8Bit()
                       .constData(),
            stderr);
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    return EXIT_SUCCESS;
}

QString absoluteGivenPath(const QString& given, const QString& workingFolder)
{
    if (given.isEmpty())
        return given; // names nothing, and stays so
    // From "/home/a", "../b/c.bmp" becomes "/home/b/c.bmp". cleanPath works on the text alone: the
    // path need not exist and symbolic links stay unresolved.
    return QDir::cleanPath(given.startsWith('/') ? given : workingFolder + '/' + given);
}

GivenPath examinePath(const QString& path)
{
    struct stat status
    { };
    const bool exists = ::stat(forms::nativePath(path).constData(), &status) == 0;
    // Read straight after the failed call, before later system calls can overwrite errno.
    const QString problem = exists ? QString() : qt_error_string(errno);
    // The mode is meaningful only when stat succeeded, hence the test of `exists` first. stat
    // follows links, so a link to a folder opens as a folder.
    if (exists && S_ISDIR(status.st_mode))
        return { path, problem, path, {} };
    // "/a/b.bmp" gives "/a" and "b.bmp"; "/b.bmp" has its slash at 0 and gives "/". A missing path
    // is split the same way, with its problem filled in.
    const qsizetype slash = path.lastIndexOf('/');
    return { path, problem, slash <= 0 ? QStringLiteral("/") : path.left(slash),
        path.mid(slash + 1) };
}

QString cannotOpenText(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot open \"%1\": %2").arg(forms::displayName(path), reason);
}

QString currentFolder()
{
    // Given no buffer, glibc's getcwd allocates one as long as the name needs, which is why free
    // must release it below.
    char* folder = ::getcwd(nullptr, 0);
    if (!folder)
        return QDir::currentPath();
    QString name = forms::nameFromNative(folder);
    std::free(folder);
    return name;
}

QtArgv::QtArgv(const QList<QByteArray>& arguments)
    : storage_(arguments)
    , argc_(static_cast<int>(arguments.size()))
{
    // The non-const data() detaches each shared byte array, so Qt can write to the text without
    // touching the caller's copy. The pointers lead into storage_, which must not change
    // afterwards.
    for (QByteArray& argument : storage_)
        pointers_ << argument.data();
    // Ends argv as C programs expect; argc_ does not count it.
    pointers_ << nullptr;
}
