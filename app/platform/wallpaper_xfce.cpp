// SPDX-License-Identifier: GPL-2.0-or-later
// The wallpaper of Xfce: the backdrop of every screen, monitor and workspace in xfconf.
#include "app/platform/run_tool.h"
#include "app/platform/wallpaper_setter.h"

#include <QRegularExpression>

namespace forms {

namespace {

bool setXfconf(ToolRun& tool, const QString& property, const QString& type, const QString& value)
{
    // -n creates the property where it is missing, with the type given.
    return tool(QStringLiteral("xfconf-query"),
        { "-c", "xfce4-desktop", "-p", property, "-n", "-t", type, "-s", value })
        .has_value();
}

int imageStyle(WallpaperLayout layout)
{
    switch (layout) {
    case WallpaperLayout::Tile:
        return 2;
    case WallpaperLayout::Center:
        return 1;
    case WallpaperLayout::Stretch:
        break;
    }
    return 3;
}

} // namespace

bool setXfceWallpaper(const QString& path, WallpaperLayout layout)
{
    ToolRun tool;
    const auto listed = tool(QStringLiteral("xfconf-query"), { "-c", "xfce4-desktop", "-l" });
    if (!listed)
        return false;
    // The workspaces the desktop keeps a backdrop for; monitors have numbers or output names.
    static const QRegularExpression backdrop(
        QStringLiteral("^(/backdrop/screen\\d+/monitor[^/]+/workspace\\d+)/"
                       "(last-image|image-style)$"));
    QStringList workspaces;
    for (const QString& line : listed->split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = backdrop.match(line.trimmed());
        if (match.hasMatch() && !workspaces.contains(match.captured(1)))
            workspaces << match.captured(1);
    }

    bool stored = !workspaces.isEmpty();
    for (const QString& workspace : workspaces) {
        stored = setXfconf(
                     tool, workspace + "/image-style", "int", QString::number(imageStyle(layout)))
            && stored;
        // Emptied first, so that the desktop loads the new copy of the same name.
        setXfconf(tool, workspace + "/last-image", "string", QString());
        stored = setXfconf(tool, workspace + "/last-image", "string", path) && stored;
    }
    return stored;
}

} // namespace forms
