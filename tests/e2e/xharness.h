// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

// The harness of the end-to-end tests: a private X server (Xvfb on a display it picks itself,
// reachable only through its local socket and a private cookie) with openbox as the window
// manager, programs started on it, and the X tools that find windows, read their titles and
// send them keys and clicks. Every wait is bounded; nothing outlives the harness.

// The viewer the build made, which every end-to-end test drives.
inline const QString viewerPath = QStringLiteral(LUMORA_BUILD_DIR "/lumora-viewer");

// An X window id as xdotool prints it.
using XWindowId = quint64;

// A program started on the session; killed (if still running) when it goes out of scope.
class XProgram
{
public:
    explicit XProgram(std::unique_ptr<QProcess> process);
    ~XProgram();
    XProgram(const XProgram&) = delete;
    XProgram& operator=(const XProgram&) = delete;

    qint64 pid() const { return pid_; }
    bool isRunning() const { return process_->state() != QProcess::NotRunning; }
    // Waits up to timeoutMs for the program to end; true when it has ended.
    bool waitForExit(int timeoutMs);
    // Ends the program at once (SIGKILL) and waits for it.
    void kill();
    QProcess& process() { return *process_; }

private:
    std::unique_ptr<QProcess> process_;
    qint64 pid_ = 0;
};

class XSession
{
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts Xvfb and openbox and waits until the window manager is up. Returns an empty text
    // on success, else what went wrong (with the servers' own output).
    QString start(int timeoutMs = 20000);
    void stop();
    QString display() const { return display_; }

    // The current process's environment (so a TestHome in force is passed on) pointed at this
    // session: DISPLAY and XAUTHORITY set, Wayland removed, Qt's platform forced to xcb.
    QProcessEnvironment environment() const;

    // Starts a program on this session in workingDir. Its output goes to the test's output.
    std::unique_ptr<XProgram> launch(
        const QString& program, const QStringList& arguments, const QString& workingDir) const;

    // The visible windows of process pid whose title matches nameRegex (xdotool's extended,
    // case-insensitive regular expression), now.
    std::vector<XWindowId> windows(qint64 pid, const QString& nameRegex) const;
    // The same, waiting up to timeoutMs for at least one such window.
    std::vector<XWindowId> waitForWindows(
        qint64 pid, const QString& nameRegex, int timeoutMs) const;
    // The window's title; nullopt when the window is gone.
    std::optional<QString> windowName(XWindowId window) const;
    // The window's states (_NET_WM_STATE) as xprop prints them; nullopt when unreadable.
    std::optional<QString> windowStates(XWindowId window) const;

    // Activates the window (through the window manager) and waits until it has the focus.
    bool activate(XWindowId window) const;
    // Types the keys (xdotool names: "alt+f", "Up", "Return") as a keyboard would, one after
    // another, to whatever has the focus.
    bool typeKeys(const QStringList& keys) const;
    // Activates the window, then types the keys.
    bool pressKeys(XWindowId window, const QStringList& keys) const;
    // Activates the window, then clicks mouse button 1 at (x, y) inside it.
    bool click(XWindowId window, int x, int y) const;

    // Saves a PNG of the whole screen, or of one window; true on success.
    bool screenshot(const QString& path, std::optional<XWindowId> window = std::nullopt) const;

    // Runs an X tool on this session with an argument list; its standard output, or nullopt
    // when it fails or takes longer than timeoutMs.
    std::optional<QString> runTool(
        const QString& program, const QStringList& arguments, int timeoutMs = 10000) const;

private:
    // One run of a tool: exit code (-1 when it crashed or timed out) and its output.
    struct ToolRun
    {
        int exitCode = -1;
        QString output;
        QString errors;
    };
    ToolRun run(const QString& program, const QStringList& arguments, int timeoutMs) const;
    QString waitForWindowManager(int timeoutMs);

    QTemporaryDir dir_;
    QString authFile_;
    QString display_;
    std::unique_ptr<QProcess> xvfb_;
    std::unique_ptr<QProcess> windowManager_;
};
