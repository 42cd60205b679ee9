// The system tray: the main window away in the tray, and back on a left-button press on its
// icon. Where the desktop has no tray the window goes to the task bar instead, so it can
// always be brought back.
#include "app/Form1.h"

#include "app/forms/event_guard.h"
#include "app/forms/services.h"

#include <QAction>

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
    hide();
}

void Form1::TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason)
{
    // A left-button press; a double click brings the window back on its first press, and
    // what follows it finds no icon. The right and middle buttons do nothing.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    forms::services().tray().remove();
    show();
    raise();
    activateWindow();
}

bool Form1::isInTray() const
{
    return forms::services().tray().isShown();
}
