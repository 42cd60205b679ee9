// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class QWidget;

// Keeping a window above all others: the window manager's "above" state.
namespace OnTop {

enum InsertAfter { HWND_TOPMOST, HWND_NOTOPMOST };

// Puts the window into or out of the topmost state; its place, size and full-screen state
// stay as they are. The window is shown again when the change makes the platform recreate it.
void SetWindowPos(QWidget* window, InsertAfter order);

// Whether the window is in the topmost state.
bool isTopmost(const QWidget* window);

} // namespace OnTop
