// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's start-up, the "Exit" command and the end of the window.
#include "app/Form1.h"
#include "app/filter.h"
#include "app/program_icon.h"

#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/drop_down.h"
#include "app/forms/error.h"
#include "app/forms/event_guard.h"
#include "app/forms/file_list.h"
#include "app/forms/folder_reader.h"
#include "app/forms/messages.h"
#include "app/forms/program.h"
#include "app/forms/services.h"
#include "app/picture/picture_preparer.h"
#include "app/platform/tray.h"
#include "app/settings/Registry.h"
#include "app/startup_trap.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QLabel>

Form1::Form1(bool pathGiven)
    : pathGiven_(pathGiven)
    // Eight full-screen slides of a 3:2 photo: two more than the workers, so that a worker
    // whose slide waits for the one before it goes on with the next.
    , preparer_(std::make_unique<forms::PicturePreparer>(
          80LL << 20, forms::PicturePreparer::defaultWorkers(), forms::services().memory()))
{
    // A working folder that is gone or cannot be listed (the program was started in a folder
    // removed since): the browser starts at the home folder.
    if (!forms::canList(QDir::currentPath()))
        QDir::setCurrent(QDir::homePath());
    createControls();
    createMenus();
    wireHandlers();
    // No failure of start-up ends the program: one that no trap took is reported.
    forms::runEvent([this] { Form_Load(); });
    loaded_ = true;
}

Form1::~Form1()
{
    Form_Terminate();
}

void Form1::wireStartup()
{
    wire(exitmenu, &Form1::exitmenu_Click);
}

void Form1::Form_Load()
{
    // A second copy is refused.
    if (forms::services().program().previousInstance()) {
        forms::MsgBox(
            "The program is already running!", forms::MsgIcon::None, forms::applicationTitle);
        forms::services().program().end();
        return;
    }

    // The tray record: the program's icon and its tip.
    TrayIconData = { programIcon(), QStringLiteral("Lumora Viewer 99 ") };

    // The filter starts at the full picture pattern. A folder that cannot be listed fails
    // here; the folder refresh below recovers from that.
    try {
        Combo1->setText(allReadableEntry);
    } catch (const forms::Error&) { }

    // The settings start-up reads, as they stand now, in one reading of the file.
    const QStringList settings
        = Registry::ReadRegStrings(Registry::HKEY_CURRENT_USER, Registry::settingsKey,
            { QStringLiteral("AutoJump"), QStringLiteral("Speed"), QStringLiteral("TrayIcon") });
    const QString& autoJump = settings[0];
    const QString& speed = settings[1];
    const bool inTray = settings[2] == QLatin1StringView("1");

    // The rest, which the start-up trap runs again after a failure: the speed, the tray, the
    // drive and folder, the filter, the fit and the listing order.
    const auto remainingSteps = [this, &speed, inTray] {
        Label11->setText(speed.isEmpty() ? QStringLiteral("1500") : speed);
        if (inTray)
            systray_Click();
        Drive1->setDrive(Dir1->path());
        Dir1_Change();
        Combo1_Change();
        auto1_Click();
        Form_Resize();
        // The one further listing option: names in natural order.
        for (forms::FileListBox* list : { File1, File2, File3 })
            list->setNaturalOrder(true);
    };

    // The default folder, with the start-up trap armed only when one is stored. A path
    // given on the command line takes its place; the jump to it stays at hand.
    if (autoJump.isEmpty() || pathGiven_) {
        goto1->setEnabled(!autoJump.isEmpty());
        remainingSteps();
        return;
    }
    const auto uncovered = runStartupTrap(
        [&] {
            goto1->setEnabled(true);
            Dir1->setPath(autoJump);
        },
        [&] {
            Drive1->setDrive("C:");
            remainingSteps();
        });
    if (uncovered)
        forms::MsgBox(uncovered->message(), forms::MsgIcon::Critical);
}

void Form1::exitmenu_Click()
{
    // Ends at once: no further handler runs, the end of the window included.
    forms::services().program().end();
}

void Form1::Form_Terminate()
{
    // Removes the tray icon; harmless when none is shown.
    forms::services().tray().remove();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (loaded_)
        Form_Resize();
}

void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (loaded_ && event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void Form1::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    unloadCopyDialog();
    Q_EMIT closedByPerson();
}
