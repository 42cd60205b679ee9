// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktop/Windir.h"

#include <QDir>
#include <QStandardPaths>

// Joins the user's data location and the viewer's folder name, and lets mkpath build what is
// missing.
QString WindowsDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without this exit the path would become /lumora-viewer, directly under the root folder.
    if (data.isEmpty())
        return {};
    const QString folder = data + QStringLiteral("/lumora-viewer");
    return QDir().mkpath(folder) ? folder : QString();
}
