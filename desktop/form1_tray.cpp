// Sending the main window to the system tray.
#include "app/Form1.h"

void Form1::wireTray()
{
    wire(systray, &Form1::systray_Click);
    wire(Tray1, &Form1::Tray1_Click);
}

void Form1::systray_Click()
{
    // Until the tray icon exists, the window goes to the task bar instead, so it can always be
    // brought back.
    showMinimized();
}

void Form1::Tray1_Click()
{
    // From a paused window-mode show, which stays paused with its menu bar.
    systray_Click();
}
