// SPDX-License-Identifier: GPL-2.0-or-later
// The wallpaper of GNOME and its family, of Cinnamon and of MATE: their gsettings keys.
#include "app/platform/run_tool.h"
#include "app/platform/wallpaper_setter.h"

#include <QUrl>

namespace forms {

namespace {

// Text as a GVariant string, which is how gsettings reads a value.
QString gvariantString(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\\', QLatin1StringView("\\\\")).replace(u'\'', QLatin1StringView("\\'"));
    return u'\'' + quoted + u'\'';
}

QString pictureOption(WallpaperLayout layout)
{
    switch (layout) {
    case WallpaperLayout::Tile:
        return QStringLiteral("wallpaper");
    case WallpaperLayout::Center:
        return QStringLiteral("centered");
    case WallpaperLayout::Stretch:
        break;
    }
    return QStringLiteral("stretched");
}

} // namespace

bool setGsettingsWallpaper(Desktop desktop, const QString& path, WallpaperLayout layout)
{
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QString schema;
    QStringList keys;
    QString picture = uri;
    switch (desktop) {
    case Desktop::Gnome:
        schema = QStringLiteral("org.gnome.desktop.background");
        keys = QStringList { "picture-uri", "picture-uri-dark" };
        break;
    case Desktop::Cinnamon:
        schema = QStringLiteral("org.cinnamon.desktop.background");
        keys = QStringList { "picture-uri" };
        break;
    case Desktop::Mate:
        schema = QStringLiteral("org.mate.background");
        keys = QStringList { "picture-filename" };
        picture = path; // a plain path
        break;
    default:
        return false;
    }
    ToolRun tool;
    const auto set = [&schema, &tool](const QString& key, const QString& value) {
        return tool(QStringLiteral("gsettings"), { "set", schema, key, gvariantString(value) })
            .has_value();
    };

    bool stored = set(QStringLiteral("picture-options"), pictureOption(layout));
    for (const QString& key : keys) {
        // Emptied first: the copy has the same name every time, and a desktop shows a new
        // picture only when the value changes.
        set(key, QString());
        const bool pictureStored = set(key, picture);
        // GNOME before 42 has no dark variant.
        if (key != QLatin1StringView("picture-uri-dark"))
            stored = stored && pictureStored;
    }
    return stored;
}

} // namespace forms
