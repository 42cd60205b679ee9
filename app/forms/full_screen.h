// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class QKeyEvent;
class QWidget;

// What the borderless windows over the whole screen need from the platform.
namespace forms {

// Esc, or one of the platform's keys that close a window (Ctrl+W, Ctrl+F4).
bool isCloseKey(const QKeyEvent& key);

// Keeps the window out of the desktop's task bar and window switcher (on X11 the window
// states _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER), each time it is shown;
// its caption and everything else stay as they are. Elsewhere it does nothing.
void keepOutOfTaskList(QWidget& window);

} // namespace forms
