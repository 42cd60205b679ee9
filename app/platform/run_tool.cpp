// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/platform/run_tool.h"

#include "app/platform/find_program.h"

#include <QProcess>

namespace forms {

// Runs one command-line tool to its end and folds a missing program, a timeout, a crash and a
// non-zero status into the same empty result.
std::optional<QString> runTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    const QString found = findProgram(program);
    if (found.isEmpty())
        return std::nullopt;
    QProcess tool;
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.setWorkingDirectory(programStartFolder());
    tool.start(found, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        // Lets the kill take effect, so that QProcess is not destroyed while its process runs.
        tool.waitForFinished();
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The clock starts here, not at the first call.
ToolRun::ToolRun(std::chrono::milliseconds budget)
    : deadline_(budget)
{ }

std::optional<QString> ToolRun::operator()(const QString& program, const QStringList& arguments)
{
    if (deadline_.hasExpired())
        return std::nullopt;
    // After a first tool took 3 s of the default 5, the next gets about 2000 ms.
    return runTool(program, arguments, int(deadline_.remainingTime()));
}

} // namespace forms
