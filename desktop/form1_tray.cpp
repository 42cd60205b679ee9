// Sending the main window to the system tray.
#include "app/Form1.h"

void Form1::wireTray()
{
    wire(systray, &Form1::systray_Click);
}

void Form1::systray_Click()
{
    // Until the tray icon exists, the window goes to the task bar instead, so it can always be
    // brought back.
    showMinimized();
}
