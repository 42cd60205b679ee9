// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/platform/wallpaper_setter.h"

#include <QString>

// The desktop's own layout values, as the wallpaper commands record them, and the wallpaper.
namespace wallpaper {

// Below HKEY_CURRENT_USER, beside the viewer's own key.
inline constexpr char desktopKey[] = "Control Panel\\Desktop";

// The layout that TileWallpaper and WallpaperStyle describe: "1" tiles; otherwise style "2"
// stretches, and anything else centres.
forms::WallpaperLayout layoutOf(const QString& tileWallpaper, const QString& wallpaperStyle);

} // namespace wallpaper

// Makes the file the wallpaper of the running desktop, laid out as the two desktop values
// say. Failures are not reported.
void SetWallpaper(const QString& path);
