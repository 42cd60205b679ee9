// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/limits.h"

#include "app/picture/metafile_helper/sanitizer.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace metafile_helper {

namespace {

constexpr rlim_t cpuSeconds = 4;
constexpr rlim_t outputLimit = 64ULL << 20;
constexpr rlim_t openFiles = 64;

// Processor time for drawing and sending pixels: a second for each 32 megapixels.
rlim_t drawingSeconds(std::uint64_t pixelBytes)
{
    constexpr std::uint64_t bytesPerSecond = 128ULL << 20;
    return rlim_t((pixelBytes + bytesPerSecond - 1) / bytesPerSecond);
}

void limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit value { soft, hard };
    if (setrlimit(resource, &value) != 0)
        throw std::runtime_error(std::string("cannot set resource limit: ") + std::strerror(errno));
}

// The address space mapped now, from /proc/self/statm (its first field, in pages).
rlim_t mappedNow()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    if (!(statm >> pages))
        throw std::runtime_error("cannot read the address-space size");
    return pages * rlim_t(sysconf(_SC_PAGESIZE));
}

} // namespace

void closeInheritedDescriptors()
{
    if (close_range(3, ~0U, 0) == 0)
        return;
    // Kernels before 5.9: close what /proc lists, read in full before closing any.
    std::vector<int> open;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != own)
                open.push_back(fd);
        }
        closedir(dir);
    }
    for (const int fd : open)
        close(fd);
}

rlim_t limitResources(std::uint64_t mostPixelBytes, rlim_t parseBytes)
{
    // Once the address space is over RLIMIT_AS, every mmap fails, even one that grows
    // nothing. Under AddressSanitizer the shadow memory alone is far over the limit before
    // main runs, so there the limit is the same allowance on top of what is mapped at start.
    const rlim_t allowed = (addressSanitized ? mappedNow() : 0)
        + std::clamp(parseBytes, leastParseBudget, parseBudget);
    // Qt's painting hands large fills to a pool of threads and waits for them. Each thread
    // with a malloc arena of its own reserves 64 MB of address space; short of it, a thread
    // cannot start and the painter waits for good. One arena for all threads.
    mallopt(M_ARENA_MAX, 1);
    limit(RLIMIT_AS, allowed, allowed + mostPixelBytes);
    // SIGXCPU at the soft limit ends the helper; the hard limit leaves room for the pixels'
    // share and for a child's own limit.
    limit(RLIMIT_CPU, cpuSeconds,
        std::max(cpuSeconds + drawingSeconds(mostPixelBytes), childCpuSeconds) + 1);
    // Files: a child's SVG, or the answer itself when standard output is a file.
    limit(RLIMIT_FSIZE, outputLimit + mostPixelBytes, outputLimit + mostPixelBytes);
    limit(RLIMIT_CORE, 0, 0);
    limit(RLIMIT_NOFILE, openFiles, openFiles);
    return allowed;
}

void allowPixels(rlim_t allowed, std::uint64_t bytes)
{
    rlimit space {};
    rlimit time {};
    if (getrlimit(RLIMIT_AS, &space) != 0 || getrlimit(RLIMIT_CPU, &time) != 0
        || allowed + bytes > space.rlim_max)
        throw std::runtime_error("the pixels are over the helper's bounds");
    limit(RLIMIT_AS, allowed + bytes, space.rlim_max);
    limit(RLIMIT_CPU, std::min(cpuSeconds + drawingSeconds(bytes), time.rlim_max), time.rlim_max);
}

} // namespace metafile_helper
