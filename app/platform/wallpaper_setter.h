// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/memory_budget.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace forms {

enum class WallpaperLayout { Tile, Center, Stretch };

// The desktops whose wallpaper can be set, each through its own setting. X11 is any other
// session on an X server (a bare window manager): the root window's pixmap.
enum class Desktop { Gnome, Cinnamon, Mate, Xfce, Plasma, X11, None };

// The desktop that XDG_CURRENT_DESKTOP names (a list separated by ":"; the first known name
// counts), or DESKTOP_SESSION where that is empty; any other X11 session is bare X11, and
// anything else (Wayland without one of these desktops) is none.
Desktop desktopOf(const QString& currentDesktop, const QString& session, bool onX11);
// The same for the environment of this process.
Desktop runningDesktop();

// Makes a picture file the desktop wallpaper.
class WallpaperService
{
public:
    virtual ~WallpaperService() = default;
    virtual void set(const QString& path, WallpaperLayout layout) = 0;
};

// The running desktop's own setting, chosen afresh at every call. Failures are not reported:
// the desktop keeps what it had.
class DesktopWallpaper : public WallpaperService
{
public:
    // `memory`: where decoding the picture reserves its memory (the program's one budget).
    explicit DesktopWallpaper(MemoryBudget memory)
        : memory_(std::move(memory))
    { }
    void set(const QString& path, WallpaperLayout layout) override;

private:
    MemoryBudget memory_;
};

// Each desktop's setter; true when the desktop took the setting. Only bare X11 decodes the
// picture here, reserving its memory in `memory`.
bool setWallpaperOn(
    Desktop desktop, const QString& path, WallpaperLayout layout, const MemoryBudget& memory);

// GNOME and its family, Cinnamon and MATE: their gsettings keys.
bool setGsettingsWallpaper(Desktop desktop, const QString& path, WallpaperLayout layout);
// Xfce: every workspace's backdrop in xfconf.
bool setXfceWallpaper(const QString& path, WallpaperLayout layout);
// KDE Plasma: a script for plasmashell over D-Bus, and that script.
bool setPlasmaWallpaper(const QString& path, WallpaperLayout layout);
QString plasmaWallpaperScript(const QString& path, WallpaperLayout layout);
// Bare X11: the root window's background pixmap, announced with _XROOTPMAP_ID and
// ESETROOT_PMAP_ID and kept after the program ends.
bool setRootWallpaper(const QString& path, WallpaperLayout layout, const MemoryBudget& memory);
// The picture laid out on a screen of that size: repeated from the top-left corner, centred on
// black, or stretched to the screen.
QImage composeWallpaper(const QImage& picture, QSize screen, WallpaperLayout layout);

} // namespace forms
