#include "app/application.h"

#include "app/Form1.h"
#include "app/app_style.h"
#include "app/command_line.h"
#include "app/forms/messages.h"
#include "app/forms/native_name.h"
#include "app/forms/program.h"
#include "app/forms/services.h"
#include "app/instance_handover.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace {

// A handed-over path waits while a modal box is open, so it never runs inside another
// handler's message.
void showHandedOver(Form1& window, const QString& path)
{
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(250, &window, [&window, path] { showHandedOver(window, path); });
        return;
    }
    window.openPath(path);
    window.comeToFront();
}

} // namespace

void setUpApplication()
{
    // The name gives the windows' class (StartupWMClass in the desktop entry).
    QApplication::setApplicationName(QStringLiteral("lumora-viewer"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumora-viewer"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lumora-viewer.svg")));
    useProgramStyle();
}

int runViewer(const QString& givenPath, bool pathGiven)
{
    std::optional<QString> path;
    if (pathGiven) {
        const QString absolute = absoluteGivenPath(givenPath, currentFolder());
        if (const QString problem = pathProblem(absolute); !problem.isEmpty())
            forms::MsgBox(cannotOpenText(givenPath, problem), forms::MsgIcon::Critical);
        else
            path = absolute;
    }
    forms::ProgramService& program = forms::services().program();
    if (path && program.previousInstance() && handOverPath(*path))
        return 0;

    // The browser starts in the given folder, or in the file's.
    if (path) {
        if (::chdir(forms::nativePath(placeOf(*path).folder).constData()) != 0) {
            forms::MsgBox(cannotOpenText(*path, qt_error_string(errno)), forms::MsgIcon::Critical);
            path.reset();
        }
    }
    Form1 window(path.has_value());
    // Start-up may have sent the window to the tray.
    if (!window.isInTray())
        window.show();
    if (path)
        window.openPath(*path);

    HandoverServer server;
    QObject::connect(
        &server, &HandoverServer::pathReceived, &window,
        [&window](const QString& handed) { showHandedOver(window, handed); }, Qt::QueuedConnection);
    if (!server.listen())
        qWarning("Later starts cannot hand over files: %s", qPrintable(server.errorString()));
    return QApplication::exec();
}
