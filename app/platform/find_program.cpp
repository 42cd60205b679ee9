// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/platform/find_program.h"

#include <QDir>
#include <QFileInfo>

namespace forms {

// Tries PATH's folders in order, so the first match wins, and gives external programs the root
// folder to start in.
QString findProgram(const QString& name)
{
    // With a slash, "/tmp/x" or "../x" would make filePath() leave the PATH folder.
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    const QString path = qEnvironmentVariable("PATH");
    for (const QString& folder : path.split(u':', Qt::SkipEmptyParts)) {
        if (!folder.startsWith(u'/'))
            continue;
        const QFileInfo candidate(QDir(folder).filePath(name));
        // Folders usually carry execute permission too, hence isFile().
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

QString programStartFolder()
{
    return QDir::rootPath();
}

} // namespace forms
