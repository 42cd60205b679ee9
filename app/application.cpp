// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/application.h"

#include "app/Form1.h"
#include "app/app_style.h"
#include "app/command_line.h"
#include "app/forms/messages.h"
#include "app/forms/native_name.h"
#include "app/forms/program.h"
#include "app/forms/services.h"
#include "app/instance_handover.h"
#include "app/program_icon.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>
#include <utility>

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

// The one rule of the program's end: once the person has closed the main window and no window
// of the program is left open. Qt's own end at the last visible window is off, since a main
// window away in the tray is hidden and yet open.
class ProgramEnd : public QObject
{
public:
    explicit ProgramEnd(Form1& window)
    {
        QApplication::setQuitOnLastWindowClosed(false);
        connect(&window, &Form1::closedByPerson, this, [this] {
            mainClosed_ = true;
            endWhenNoWindowIsLeft();
        });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (mainClosed_ && event->type() == QEvent::Hide && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            endWhenNoWindowIsLeft();
        return false;
    }

private:
    // Looked at once the closing window is gone from the screen.
    void endWhenNoWindowIsLeft()
    {
        QTimer::singleShot(0, this, [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            if (std::none_of(windows.begin(), windows.end(),
                    [](const QWidget* w) { return w->isVisible(); }))
                QApplication::quit();
        });
    }

    bool mainClosed_ = false;
};

} // namespace

void setUpApplication()
{
    // The name gives the windows' class (StartupWMClass in the desktop entry).
    QApplication::setApplicationName(QStringLiteral("lumora-viewer"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("lumora-viewer"));
    QApplication::setWindowIcon(programIcon());
    useProgramStyle();
}

int runViewer(const QString& givenPath, bool pathGiven)
{
    // The lock first, and the hand-over listening as soon as it is held, so that a start at the
    // same moment finds it; what is handed over is kept until the window is ready.
    forms::ProgramService& program = forms::services().program();
    const bool previous = program.previousInstance();
    const QString folder = program.instanceFolder();
    HandoverServer server;
    if (!previous && !folder.isEmpty() && !server.listen(folder))
        qWarning("Later starts cannot hand over files: %s", qPrintable(server.errorString()));

    // The given path is looked at once; what it was then is what start-up works with.
    std::optional<GivenPath> path;
    if (pathGiven) {
        GivenPath given = examinePath(absoluteGivenPath(givenPath, currentFolder()));
        if (!given.problem.isEmpty())
            forms::MsgBox(cannotOpenText(givenPath, given.problem), forms::MsgIcon::Critical);
        else
            path = std::move(given);
    }
    // A later start hands its path to the running copy, or without one brings that copy's
    // window to the front and then says that the program runs already (start-up).
    if (previous && !folder.isEmpty() && handOverPath(path ? path->path : QString(), 5000, folder)
        && path)
        return 0;

    // The browser starts in the given folder, or in the file's.
    if (path) {
        if (::chdir(forms::nativePath(path->folder).constData()) != 0) {
            forms::MsgBox(
                cannotOpenText(path->path, qt_error_string(errno)), forms::MsgIcon::Critical);
            path.reset();
        }
    }
    Form1 window(path.has_value());
    const ProgramEnd end(window);
    // Start-up may have sent the window to the tray.
    if (!window.isInTray())
        window.show();
    if (path)
        window.openPath(*path);

    QObject::connect(
        &server, &HandoverServer::pathReceived, &window,
        [&window](const QString& handed) { showHandedOver(window, handed); }, Qt::QueuedConnection);
    QObject::connect(&server, &HandoverServer::frontRequested, &window, &Form1::comeForward,
        Qt::QueuedConnection);
    server.deliver();
    return QApplication::exec();
}
