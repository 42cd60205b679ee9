// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/xharness.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr int pollMs = 50;
constexpr int stopMs = 5000;

// Every child dies with the test program, even when CTest kills it on a time-out, so no X
// server or viewer is ever left behind.
void dieWithParent(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(stopMs)) {
        process.kill();
        process.waitForFinished(stopMs);
    }
}

QString readLog(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString randomCookie()
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

XProgram::XProgram(std::unique_ptr<QProcess> process)
    : process_(std::move(process))
    , pid_(process_->processId())
{ }

XProgram::~XProgram()
{
    kill();
}

bool XProgram::waitForExit(int timeoutMs)
{
    return process_->state() == QProcess::NotRunning || process_->waitForFinished(timeoutMs);
}

void XProgram::kill()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    process_->kill();
    process_->waitForFinished(stopMs);
}

XSession::~XSession()
{
    stop();
}

QString XSession::start(int timeoutMs)
{
    if (!dir_.isValid())
        return "cannot make a temporary folder for the X session";
    const QDeadlineTimer deadline(timeoutMs);

    // The server reads every cookie of its -auth file whatever display the entry names, so the
    // cookie is written before the display number is known, and again for clients after.
    authFile_ = dir_.filePath("Xauthority");
    if (QFile file(authFile_); !file.open(QIODevice::WriteOnly)) // xauth warns of a missing one
        return "cannot write " + authFile_;
    const QString cookie = randomCookie();
    if (!runTool("xauth", { "-q", "-f", authFile_, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie }))
        return "xauth failed";

    // -noreset: otherwise the server resets when its last client leaves and the root window
    // loses its properties. -displayfd 1: it picks a free display and prints its number.
    xvfb_ = std::make_unique<QProcess>();
    dieWithParent(*xvfb_);
    xvfb_->setStandardErrorFile(dir_.filePath("xvfb.log"));
    xvfb_->start("Xvfb",
        { "-noreset", "-nolisten", "tcp", "-auth", authFile_, "-displayfd", "1", "-screen", "0",
            "1280x1024x24" });
    if (!xvfb_->waitForStarted(deadline.remainingTime()))
        return "cannot start Xvfb: " + xvfb_->errorString();
    QByteArray output;
    while (
        !output.contains('\n') && xvfb_->state() == QProcess::Running && !deadline.hasExpired()) {
        xvfb_->waitForReadyRead(pollMs);
        output += xvfb_->readAllStandardOutput();
    }
    bool ok = false;
    const int number = output.trimmed().toInt(&ok);
    if (!output.contains('\n') || !ok)
        return "Xvfb did not report a display: " + readLog(dir_.filePath("xvfb.log"));
    display_ = ':' + QString::number(number);
    if (!runTool("xauth", { "-q", "-f", authFile_, "add", display_, ".", cookie }))
        return "xauth failed";

    // openbox with a private configuration folder, so a user's own settings change nothing.
    windowManager_ = std::make_unique<QProcess>();
    dieWithParent(*windowManager_);
    QProcessEnvironment wmEnvironment = environment();
    wmEnvironment.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    windowManager_->setProcessEnvironment(wmEnvironment);
    windowManager_->setStandardOutputFile(QProcess::nullDevice());
    windowManager_->setStandardErrorFile(dir_.filePath("openbox.log"));
    windowManager_->start("openbox", { "--sm-disable" });
    if (!windowManager_->waitForStarted(deadline.remainingTime()))
        return "cannot start openbox: " + windowManager_->errorString();
    return waitForWindowManager(static_cast<int>(deadline.remainingTime()));
}

QString XSession::waitForWindowManager(int timeoutMs)
{
    // A window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window.
    const QDeadlineTimer deadline(timeoutMs);
    do {
        const auto check = runTool("xprop", { "-root", "_NET_SUPPORTING_WM_CHECK" });
        if (check && check->contains("window id"))
            return {};
        if (windowManager_->state() != QProcess::Running)
            break;
        QThread::msleep(pollMs);
    } while (!deadline.hasExpired());
    return "openbox did not start: " + readLog(dir_.filePath("openbox.log"));
}

void XSession::stop()
{
    if (windowManager_)
        stopProcess(*windowManager_);
    if (xvfb_)
        stopProcess(*xvfb_);
    windowManager_.reset();
    xvfb_.reset();
    display_.clear();
}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("XAUTHORITY", authFile_);
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

std::unique_ptr<XProgram> XSession::launch(
    const QString& program, const QStringList& arguments, const QString& workingDir) const
{
    auto process = std::make_unique<QProcess>();
    dieWithParent(*process);
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(workingDir);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, arguments);
    process->waitForStarted();
    return std::make_unique<XProgram>(std::move(process));
}

XSession::ToolRun XSession::run(
    const QString& program, const QStringList& arguments, int timeoutMs) const
{
    QProcess tool;
    dieWithParent(tool);
    if (!display_.isEmpty())
        tool.setProcessEnvironment(environment());
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(stopMs);
        return {};
    }
    if (tool.exitStatus() != QProcess::NormalExit)
        return {};
    return { tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
        QString::fromUtf8(tool.readAllStandardError()) };
}

std::optional<QString> XSession::runTool(
    const QString& program, const QStringList& arguments, int timeoutMs) const
{
    ToolRun result = run(program, arguments, timeoutMs);
    if (result.exitCode != 0)
        return std::nullopt;
    return std::move(result.output);
}

std::vector<XWindowId> XSession::windows(qint64 pid, const QString& nameRegex) const
{
    // --all: xdotool's default is to match on the pid OR the name. It ends with status 1 and
    // says nothing when nothing matches; when a window vanishes while it walks the tree it
    // dies of an X error instead, and is asked again.
    const QStringList arguments { "search", "--all", "--onlyvisible", "--pid", QString::number(pid),
        "--name", nameRegex };
    ToolRun found;
    for (int attempt = 0; attempt < 5; ++attempt) {
        found = run("xdotool", arguments, 10000);
        if (found.exitCode == 0 || (found.exitCode == 1 && found.errors.isEmpty()))
            break;
        QThread::msleep(pollMs);
    }
    std::vector<XWindowId> ids;
    if (found.exitCode != 0)
        return ids;
    for (const QString& line : found.output.split('\n', Qt::SkipEmptyParts)) {
        bool ok = false;
        const XWindowId id = line.trimmed().toULongLong(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

std::vector<XWindowId> XSession::waitForWindows(
    qint64 pid, const QString& nameRegex, int timeoutMs) const
{
    // Polled here rather than with xdotool's --sync, which waits half a second between tries.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        std::vector<XWindowId> ids = windows(pid, nameRegex);
        if (!ids.empty() || deadline.hasExpired())
            return ids;
        QThread::msleep(pollMs);
    }
}

std::optional<QString> XSession::windowName(XWindowId window) const
{
    const auto name = runTool("xdotool", { "getwindowname", QString::number(window) });
    if (!name)
        return std::nullopt;
    QString title = *name;
    if (title.endsWith('\n'))
        title.chop(1);
    return title;
}

std::optional<QString> XSession::windowStates(XWindowId window) const
{
    return runTool("xprop", { "-id", QString::number(window), "_NET_WM_STATE" });
}

bool XSession::activate(XWindowId window) const
{
    return runTool("xdotool", { "windowactivate", "--sync", QString::number(window) }).has_value();
}

bool XSession::pressKeys(XWindowId window, const QStringList& keys) const
{
    return activate(window) && typeKeys(keys);
}

bool XSession::typeKeys(const QStringList& keys) const
{
    // Without --window xdotool types through the XTEST extension, like a real keyboard, so
    // the keys reach whatever has the focus (a menu that the first key opened, too).
    for (const QString& key : keys) {
        if (!runTool("xdotool", { "key", "--delay", "50", key }))
            return false;
    }
    return true;
}

bool XSession::click(XWindowId window, int x, int y) const
{
    if (!activate(window))
        return false;
    return runTool("xdotool",
        { "mousemove", "--sync", "--window", QString::number(window), QString::number(x),
            QString::number(y), "click", "1" })
        .has_value();
}

bool XSession::screenshot(const QString& path, std::optional<XWindowId> window) const
{
    QStringList arguments { path };
    if (window)
        arguments << QString::number(*window);
    return runTool(LUMORA_BUILD_DIR "/lumora-xshot", arguments).has_value();
}
