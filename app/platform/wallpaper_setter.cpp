// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/platform/wallpaper_setter.h"

#include "app/platform/off_thread.h"

#include <QFileInfo>

namespace forms {

namespace {

// A desktop's name as XDG_CURRENT_DESKTOP or DESKTOP_SESSION gives it ("ubuntu", "X-Cinnamon",
// "plasmawayland", "/usr/share/xsessions/xfce"); None for one that is not known.
Desktop desktopNamed(const QString& given)
{
    // Only the last path component counts, in lower case: "/usr/share/xsessions/xfce" becomes
    // "xfce", and "X-Cinnamon" becomes "x-cinnamon", which loses its "x-" below.
    QString name = QFileInfo(given.trimmed()).fileName().toLower();
    if (name.startsWith(QLatin1StringView("x-")))
        name.remove(0, 2);
    const auto startsWithAny = [&name](std::initializer_list<const char*> prefixes) {
        for (const char* prefix : prefixes)
            if (name.startsWith(QLatin1StringView(prefix)))
                return true;
        return false;
    };
    if (name.isEmpty())
        return Desktop::None;
    if (startsWithAny({ "gnome", "ubuntu", "unity", "budgie", "pantheon" }))
        return Desktop::Gnome;
    if (startsWithAny({ "cinnamon" }))
        return Desktop::Cinnamon;
    // Compared whole, unlike the prefixes around it: "mate-session" would end as None.
    if (name == QLatin1StringView("mate"))
        return Desktop::Mate;
    if (startsWithAny({ "xfce", "xubuntu" }))
        return Desktop::Xfce;
    if (startsWithAny({ "kde", "plasma" }))
        return Desktop::Plasma;
    return Desktop::None;
}

} // namespace

Desktop desktopOf(const QString& currentDesktop, const QString& session, bool onX11)
{
    // A list that is not blank decides alone: when it holds no known name, `session` is not
    // consulted and only `onX11` counts.
    if (!currentDesktop.trimmed().isEmpty()) {
        for (const QString& name : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
            // Unknown names are passed over: "Foo:XFCE" gives Xfce.
            if (const Desktop desktop = desktopNamed(name); desktop != Desktop::None)
                return desktop;
        }
    } else if (const Desktop desktop = desktopNamed(session); desktop != Desktop::None) {
        return desktop;
    }
    return onX11 ? Desktop::X11 : Desktop::None;
}

Desktop runningDesktop()
{
    // Wayland is tested first because a Wayland session often sets DISPLAY too, for XWayland;
    // DISPLAY alone would make it look like bare X11.
    const bool wayland = qgetenv("XDG_SESSION_TYPE") == "wayland"
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool onX11 = !wayland && !qEnvironmentVariableIsEmpty("DISPLAY");
    return desktopOf(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        qEnvironmentVariable("DESKTOP_SESSION"), onX11);
}

void DesktopWallpaper::set(const QString& path, WallpaperLayout layout)
{
    // Read once, so that the choice of thread and the choice of setter rest on the same desktop.
    const Desktop desktop = runningDesktop();
    switch (desktop) {
    case Desktop::Gnome:
    case Desktop::Cinnamon:
    case Desktop::Mate:
    case Desktop::Xfce:
        // Their command-line tools may hang: never on the user-interface thread.
        runOffInterfaceThread([&] { setWallpaperOn(desktop, path, layout, memory_); });
        break;
    // Plasma's D-Bus call and the X11 drawing stay on the calling thread, which the former can
    // block for up to ten seconds.
    default:
        setWallpaperOn(desktop, path, layout, memory_);
    }
}

// May run on a worker thread when called from DesktopWallpaper::set, so the gsettings and Xfce
// setters must touch no widget.
bool setWallpaperOn(
    Desktop desktop, const QString& path, WallpaperLayout layout, const MemoryBudget& memory)
{
    switch (desktop) {
    case Desktop::Gnome:
    case Desktop::Cinnamon:
    case Desktop::Mate:
        return setGsettingsWallpaper(desktop, path, layout);
    case Desktop::Xfce:
        return setXfceWallpaper(path, layout);
    case Desktop::Plasma:
        return setPlasmaWallpaper(path, layout);
    case Desktop::X11:
        return setRootWallpaper(path, layout, memory);
    // Listed rather than left to a default label, so compilers can warn when a new Desktop value
    // has no setter here.
    case Desktop::None:
        break;
    }
    return false;
}

} // namespace forms
