// SPDX-License-Identifier: GPL-2.0-or-later
// "Set As Wallpaper...": the selected file, tiled, centred or stretched, as the desktop's
// wallpaper. The layout is recorded first, then the file copied and the desktop told; nothing
// is shown either way.
#include "app/Form1.h"

#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/files.h"
#include "app/paths.h"
#include "app/settings/Registry.h"
#include "desktop/Windir.h"
#include "desktop/wallpaper.h"

#include <QAction>

namespace {

void recordLayout(const char* tileWallpaper, const char* wallpaperStyle)
{
    Registry::WriteRegString(
        Registry::HKEY_CURRENT_USER, wallpaper::desktopKey, "TileWallpaper", tileWallpaper);
    Registry::WriteRegString(
        Registry::HKEY_CURRENT_USER, wallpaper::desktopKey, "WallpaperStyle", wallpaperStyle);
}

} // namespace

void Form1::wireWallpaper()
{
    wire(Tile1, &Form1::Tile1_Click);
    wire(Center1, &Form1::Center1_Click);
    wire(Stretch12, &Form1::Stretch12_Click);
}

void Form1::Tile1_Click()
{
    recordLayout("1", "0");
    ApplyWallpaper();
}

void Form1::Center1_Click()
{
    recordLayout("0", "0");
    ApplyWallpaper();
}

void Form1::Stretch12_Click()
{
    recordLayout("0", "2");
    ApplyWallpaper();
}

void Form1::ApplyWallpaper()
{
    try {
        // With no file selected this names the folder, and the copy fails.
        const QString source = joinPath(File1->path(), File1->fileName());
        // Where the folder cannot be had, nothing is copied (not into the root folder).
        const QString folder = WindowsDirectory();
        if (folder.isEmpty())
            throw forms::Error("Path not found");
        const QString target = joinPath(folder, QStringLiteral("LMR.bmp"));
        forms::copyFile(source, target);
        SetWallpaper(target);
    } catch (const forms::Error&) {
        Dir1_Change();
    }
}
