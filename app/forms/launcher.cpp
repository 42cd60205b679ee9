/*
 * Starts a detached xdg-open process for the target and returns at once, dropping the start
 * result.
 */
#include "app/forms/launcher.h"

#include <QCoreApplication>
#include <QProcess>

namespace forms {

void XdgOpenLauncher::open(const QString& target)
{
    QProcess::startDetached(
        QStringLiteral("xdg-open"), { target }, QCoreApplication::applicationDirPath());
}

} // namespace forms
