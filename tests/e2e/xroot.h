// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <optional>

// The root window of an X server as a client sees it: the wallpaper pixmaps that
// _XROOTPMAP_ID and ESETROOT_PMAP_ID name (read with xprop), the root's pixels, and whether a
// pixmap still exists. The server is the one DISPLAY and XAUTHORITY name.
struct RootPixmaps
{
    quint32 rootPixmap = 0; // _XROOTPMAP_ID, 0 when unset
    quint32 esetrootPixmap = 0; // ESETROOT_PMAP_ID, 0 when unset
};
std::optional<RootPixmaps> rootPixmaps();
// The root window's pixels; null when they cannot be read.
QImage rootImage();
bool pixmapExists(quint32 pixmap);
// Whether a client owns the selection of that name (a tray host owns _NET_SYSTEM_TRAY_S0).
bool selectionOwned(const char* selection);
