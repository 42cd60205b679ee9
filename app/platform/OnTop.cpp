// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/platform/OnTop.h"

#include <QWidget>

namespace OnTop {

void SetWindowPos(QWidget* window, InsertAfter order)
{
    const bool topmost = order == HWND_TOPMOST;
    if (!window || isTopmost(window) == topmost)
        return;
    // Changing the hint hides a shown window (on X11 it gets a new native window): show it
    // again where it was, in the state it had.
    const bool shown = window->isVisible();
    const QRect place = window->geometry();
    const Qt::WindowStates state = window->windowState();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (!shown)
        return;
    window->setGeometry(place);
    window->setWindowState(state);
    window->show();
}

bool isTopmost(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace OnTop
