// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/platform/launcher.h"

#include "app/forms/native_name.h"
#include "app/platform/find_program.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace forms {

void XdgOpenLauncher::open(const QString& path, const QString& workingFolder)
{
    const QString program = findProgram(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return;
    // A path is made absolute, so that a name starting with "-" is never taken for an option;
    // an address with its scheme ("https://...") goes as it is.
    static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QString absolute = QDir::isAbsolutePath(path) || address.match(path).hasMatch()
        ? path
        : QDir::current().absoluteFilePath(path);
    const QByteArray file = QFile::encodeName(program);
    const QByteArray argument = nativePath(absolute);
    const QByteArray folder = nativePath(workingFolder);
    char* const argv[]
        = { const_cast<char*>(file.constData()), const_cast<char*>(argument.constData()), nullptr };

    const pid_t child = ::fork();
    if (child < 0)
        return;
    if (child == 0) {
        // Only async-signal-safe calls from here on. A grandchild in a session of its own runs
        // the program, so it outlives us and this child can be reaped at once.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        closefrom(3); // none of our files, locks or sockets stay open in the other program
        if (::chdir(folder.constData()) != 0) {
            // The folder is gone: the program starts where we are.
        }
        ::execv(file.constData(), argv);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
}

} // namespace forms
