// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace forms {

// Runs a desktop's command-line tool with an argument list (never through a shell), found
// through the absolute entries of PATH and started in a folder of our own, and waits up to
// timeoutMs for it: its standard output when it ends with status 0, else none.
std::optional<QString> runTool(
    const QString& program, const QStringList& arguments, int timeoutMs = 10000);

// Tools run one after the other under one deadline for all of them: a tool still running at
// the deadline is stopped, and none is started after it.
class ToolRun
{
public:
    explicit ToolRun(std::chrono::milliseconds budget = std::chrono::seconds(5));
    std::optional<QString> operator()(const QString& program, const QStringList& arguments);

private:
    QDeadlineTimer deadline_;
};

} // namespace forms
