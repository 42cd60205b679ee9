// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench start FOLDER [ROUNDS]`: the viewer started as a process in FOLDER, to its file
// list drawn, paired round by round with the floor: a bare Qt window of the main window's size
// holding one list of the folder's picture names (`lumora-floor-start FOLDER`, a program of its own
// that links Qt Widgets alone, run the same way). Prints the medians, their ratio and both peaks of
// memory.
#include "bench/measure.h"

#include <QApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <cerrno>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct StartRun
{
    double ms = -1; // from the spawn to the list drawn; negative when the run failed
    double peakMb = 0;
};

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Runs `program` in `folder` with LUMORA_EXIT_WHEN_DRAWN set and the settings, runtime files
// and home in `home`; the child prints the monotonic clock when its list has been drawn.
StartRun timedStart(const QString& program, const QStringList& arguments, const QString& folder,
    const QString& home)
{
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME" })
        environment.removeIf(
            [name](const QString& v) { return v.startsWith(name + QString('=')); });
    environment << "LUMORA_EXIT_WHEN_DRAWN=1"
                << "HOME=" + home << "XDG_CONFIG_HOME=" + home + "/.config"
                << "XDG_RUNTIME_DIR=" + home << "XDG_DATA_HOME=" + home + "/.local/share";
    std::vector<QByteArray> storage;
    std::vector<char*> argv, envp;
    storage.push_back(program.toLocal8Bit());
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    const size_t argc = storage.size();
    for (const QString& e : environment)
        storage.push_back(e.toLocal8Bit());
    for (size_t i = 0; i < storage.size(); ++i)
        (i < argc ? argv : envp).push_back(storage[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray where = QDir(folder).absolutePath().toLocal8Bit();
    const QByteArray previous = QDir::currentPath().toLocal8Bit();
    // posix_spawn starts the child in this process's folder.
    if (chdir(where.constData()) != 0)
        return {};
    const qint64 started = monotonicNs();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    (void)!chdir(previous.constData());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return {};
    }
    QByteArray printed;
    char buffer[64];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        printed.append(buffer, n);
    }
    close(out[0]);
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    bool ok = false;
    const qint64 drawn = printed.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    return { static_cast<double>(drawn - started) / 1e6,
        static_cast<double>(usage.ru_maxrss) / 1024.0 };
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int benchStart(const QStringList& args)
{
    if (args.isEmpty() || args.size() > 2) {
        QTextStream(stderr) << "usage: lumora-bench start FOLDER [ROUNDS]\n";
        return 2;
    }
    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 11;
    const QString floorProgram = QApplication::applicationDirPath() + "/lumora-floor-start";
    const QString viewer = QApplication::applicationDirPath() + "/lumora-viewer";
    std::vector<double> viewerMs, floorMs, viewerMb, floorMb;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home;
        const StartRun ours = timedStart(viewer, {}, args[0], home.path());
        const StartRun bare = timedStart(floorProgram, { args[0] }, args[0], home.path());
        if (ours.ms < 0 || bare.ms < 0) {
            QTextStream(stderr) << "a start failed\n";
            return 1;
        }
        viewerMs.push_back(ours.ms);
        floorMs.push_back(bare.ms);
        viewerMb.push_back(ours.peakMb);
        floorMb.push_back(bare.peakMb);
    }
    const double ms = medianOf(viewerMs), floor = medianOf(floorMs);
    const double mb = medianOf(viewerMb), floorPeak = medianOf(floorMb);
    QTextStream(stdout) << "folder\t" << args[0] << "\nplatform\t" << QApplication::platformName()
                        << "\nrounds\t" << rounds << "\nstart to the drawn list median ms\t" << ms
                        << "\nfloor (bare window) median ms\t" << floor << "\nstart / floor\t"
                        << ms / floor << "\npeak memory MB\t" << mb << "\nfloor peak memory MB\t"
                        << floorPeak << "\npeak / floor\t" << mb / floorPeak << "\n";
    return 0;
}
