#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace forms {

// Runs a desktop's command-line tool with an argument list (never through a shell) and waits
// up to timeoutMs for it: its standard output when it ends with status 0, else none.
std::optional<QString> runTool(
    const QString& program, const QStringList& arguments, int timeoutMs = 10000);

} // namespace forms
