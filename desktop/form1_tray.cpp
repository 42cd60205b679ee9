// SPDX-License-Identifier: GPL-2.0-or-later
// The system tray: the main window away in the tray, and back on a left-button press on its
// icon. Where the desktop has no tray the window goes to the task bar instead, so it can
// always be brought back.
#include "app/Form1.h"

#include "app/forms/event_guard.h"
#include "app/forms/services.h"

#include <QAction>
#include <QWindow>

void Form1::wireTray()
{
    wire(systray, &Form1::systray_Click);
    wire(Tray1, &Form1::Tray1_Click);
}

void Form1::systray_Click()
{
    goToTray();
}

void Form1::Tray1_Click()
{
    goToTray();
}

void Form1::goToTray()
{
    forms::TrayService& tray = forms::services().tray();
    if (!tray.isAvailable()) {
        showMinimized();
        return;
    }
    tray.add(TrayIconData, [this](QSystemTrayIcon::ActivationReason reason) {
        forms::runEvent([this, reason] { TrayIcon_Activated(reason); });
    });
    // Hidden, and otherwise as it was: a paused window-mode show stays paused.
    placeBeforeTray_ = geometry();
    hide();
}

void Form1::comeBackFromTray()
{
    forms::services().tray().remove();
    // Where and as large as it was. Set on the native window: a widget whose geometry is
    // unchanged passes nothing on, and the window manager then places the window anew.
    if (placeBeforeTray_ && windowHandle())
        windowHandle()->setGeometry(*placeBeforeTray_);
    placeBeforeTray_.reset();
    show();
    raise();
    activateWindow();
}

void Form1::TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason)
{
    // A left-button press; a double click brings the window back on its first press, and
    // what follows it finds no icon. The right and middle buttons do nothing.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    comeBackFromTray();
}

bool Form1::isInTray() const
{
    return forms::services().tray().isShown();
}
