// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktop/wallpaper.h"

#include "app/forms/services.h"
#include "app/settings/Registry.h"

namespace wallpaper {

// Passes a picture file to the wallpaper service with a layout read back from the registry. The
// layout is no argument of SetWallpaper, so both values must be recorded before the call:
// Stretch12_Click writes "0" and "2", which gives Stretch.
forms::WallpaperLayout layoutOf(const QString& tileWallpaper, const QString& wallpaperStyle)
{
    if (tileWallpaper == QLatin1StringView("1"))
        return forms::WallpaperLayout::Tile;
    if (wallpaperStyle == QLatin1StringView("2"))
        return forms::WallpaperLayout::Stretch;
    return forms::WallpaperLayout::Center;
}

} // namespace wallpaper

void SetWallpaper(const QString& path)
{
    const auto value = [](const char* name) {
        return Registry::ReadRegString(Registry::HKEY_CURRENT_USER, wallpaper::desktopKey, name);
    };
    forms::services().wallpaper().set(
        path, wallpaper::layoutOf(value("TileWallpaper"), value("WallpaperStyle")));
}
