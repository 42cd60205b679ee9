// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/inkscape.h"

#include "app/picture/metafile_helper/limits.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

extern char** environ;

namespace metafile_helper {

namespace {

constexpr rlim_t addressSpace = 512ULL << 20;
constexpr std::chrono::milliseconds timeLimit { 10'000 };
constexpr std::uintmax_t svgLimit = 64ULL << 20;

std::optional<std::string> findOnPath(std::string_view program)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = std::min(rest.find(':'), rest.size());
        const auto folder = rest.substr(0, colon);
        rest.remove_prefix(std::min(colon + 1, rest.size()));
        // An empty or relative entry names a folder relative to wherever we were started.
        if (folder.empty() || folder.front() != '/')
            continue;
        std::string candidate = std::string(folder) + '/' + std::string(program);
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// A private folder, removed with everything in it when this goes.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern
            = std::string(base && *base ? base : "/tmp") + "/lumora-metafile-XXXXXX";
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file.flush());
}

std::optional<std::string> readFile(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > svgLimit)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text.empty() ? std::nullopt : std::optional(text);
}

// The helper's environment without a display, a session bus, an accessibility bus or a
// runtime folder, with the private `home` and `temporary` folder, and without the XDG folders,
// which then lie in `home`: whatever Inkscape writes goes there. GTK is given a display
// back-end that does not exist, so it opens none: with none named it tries them all, and its
// broadway back-end connects to an abstract socket, which anyone could have bound first.
std::vector<std::string> childEnvironment(const std::string& home, const std::string& temporary)
{
    constexpr std::array<std::string_view, 14> dropped { "DISPLAY", "WAYLAND_DISPLAY",
        "BROADWAY_DISPLAY", "GDK_BACKEND", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "HOME",
        "TMPDIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
        "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM" };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const auto name = text.substr(0, text.find('='));
        if (std::find(dropped.begin(), dropped.end(), name) == dropped.end())
            environment.emplace_back(text);
    }
    environment.push_back("HOME=" + home);
    environment.push_back("TMPDIR=" + temporary);
    environment.emplace_back("GDK_BACKEND=none");
    return environment;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void becomeInkscape(pid_t parent, int nothing, const char* folder, const char* program,
    char** arguments, char** environment)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    close_range(3, ~0U, 0);
    // Started in its private folder, not in the folder the viewer browses.
    if (chdir(folder) != 0)
        _exit(127);
    rlimit bound {};
    getrlimit(RLIMIT_AS, &bound);
    bound.rlim_cur = bound.rlim_max = std::min(bound.rlim_max, addressSpace);
    setrlimit(RLIMIT_AS, &bound);
    getrlimit(RLIMIT_CPU, &bound);
    bound.rlim_cur = bound.rlim_max = std::min(bound.rlim_max, childCpuSeconds);
    setrlimit(RLIMIT_CPU, &bound);
    execve(program, arguments, environment);
    _exit(127);
}

// Waits for the child until `deadline`, killing it then. Whatever it started in its process
// group is killed too, before the child is reaped, so the group's number cannot have been
// reused. True when it exited by itself with status 0.
bool waitFor(pid_t child, std::chrono::steady_clock::time_point deadline)
{
    siginfo_t info {};
    bool exited = false;
    for (;;) {
        info.si_pid = 0;
        if (waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (info.si_pid == child) {
            exited = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::optional<std::string> inkscapeSvg(std::string_view emf, std::chrono::milliseconds time)
{
    const auto program = findOnPath("inkscape");
    if (!program || time <= std::chrono::milliseconds::zero())
        return std::nullopt;
    const TemporaryFolder folder;
    if (folder.path().empty())
        return std::nullopt;
    const std::string input = folder.path() + "/picture.emf";
    const std::string output = folder.path() + "/picture.svg";
    const std::string home = folder.path() + "/home";
    if (!writeFile(input, emf) || mkdir(home.c_str(), 0700) != 0)
        return std::nullopt;

    std::vector<std::string> argumentTexts { *program, "--export-type=svg", "--export-plain-svg",
        "--export-filename=" + output, input };
    std::vector<std::string> environmentTexts = childEnvironment(home, folder.path());
    auto arguments = pointers(argumentTexts);
    auto environment = pointers(environmentTexts);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0)
        return std::nullopt;

    const auto deadline = std::chrono::steady_clock::now() + std::min(time, timeLimit);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0)
        becomeInkscape(parent, nothing, folder.path().c_str(), program->c_str(), arguments.data(),
            environment.data());
    close(nothing);
    if (child < 0 || !waitFor(child, deadline))
        return std::nullopt;
    return readFile(output);
}

} // namespace metafile_helper
