// SPDX-License-Identifier: GPL-2.0-or-later
// The wallpaper of KDE Plasma: a script that plasmashell runs for every desktop.
#include "app/platform/wallpaper_setter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace forms {

namespace {

constexpr int plasmaCallMs = 10000;

// Text as a JavaScript string literal (JSON's is one).
QString javaScriptString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

int fillMode(WallpaperLayout layout)
{
    switch (layout) {
    case WallpaperLayout::Tile:
        return 3;
    case WallpaperLayout::Center:
        return 6;
    case WallpaperLayout::Stretch:
        break;
    }
    return 0;
}

} // namespace

QString plasmaWallpaperScript(const QString& path, WallpaperLayout layout)
{
    // The image is emptied first: the copy has the same name every time, and Plasma loads a
    // picture again only when its address changes.
    return QStringLiteral(
        "var all = desktops();\n"
        "for (var i = 0; i < all.length; ++i) {\n"
        "    var d = all[i];\n"
        "    d.wallpaperPlugin = \"org.kde.image\";\n"
        "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
        "    d.writeConfig(\"FillMode\", %1);\n"
        "    d.writeConfig(\"Image\", \"\");\n"
        "    d.writeConfig(\"Image\", %2);\n"
        "}\n")
        .arg(QString::number(fillMode(layout)),
            javaScriptString(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)));
}

bool setPlasmaWallpaper(const QString& path, WallpaperLayout layout)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"),
        QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell"),
        QStringLiteral("evaluateScript"));
    call << plasmaWallpaperScript(path, layout);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, plasmaCallMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace forms
