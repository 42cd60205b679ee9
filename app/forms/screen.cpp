// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace forms {

// Measures the primary screen in twips, or assumes 800 by 600 pixels (12000 by 9000 twips) when
// there is none.
QSize DesktopScreenService::sizeInTwips() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->geometry().size() : QSize(800, 600);
    return pixels * twipsPerPixel;
}

} // namespace forms
