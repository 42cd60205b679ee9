#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace forms {

// Runs a desktop's command-line tool with an argument list (never through a shell), found
// through the absolute entries of PATH and started in a folder of our own, and waits up to
// timeoutMs for it: its standard output when it ends with status 0, else none. `timedOut`,
// when given, tells whether it was stopped for running out of time.
std::optional<QString> runTool(const QString& program, const QStringList& arguments,
    int timeoutMs = 10000, bool* timedOut = nullptr);

// Tools run one after the other under one deadline for all of them: once a tool runs out of
// it, or it has passed, no further tool is started.
class ToolRun
{
public:
    explicit ToolRun(std::chrono::milliseconds budget = std::chrono::seconds(5));
    std::optional<QString> operator()(const QString& program, const QStringList& arguments);

private:
    QDeadlineTimer deadline_;
    bool stopped_ = false;
};

} // namespace forms
