// lumora-metafile: converts one WMF or EMF picture, read from standard input, to SVG.
//
// The metafile parsers are old C code with a record of memory-safety faults, so the viewer
// never runs them itself: it starts this program per picture, with the file as standard
// input, and reads one framed answer from standard output:
//
//   LMF1 OK <width> <height> <svg bytes>\n<svg>      natural size in pixels at 96 dpi
//   LMF1 ERR <reason>\n                              the file cannot be converted
//
// The program bounds itself before it parses anything: address space, processor time,
// output size and open files. The viewer adds a wall-clock limit and kills it on expiry.

#include "app/picture/metafile_helper/convert_emf.h"
#include "app/picture/metafile_helper/convert_wmf.h"
#include "app/picture/metafile_helper/sanitizer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

constexpr rlim_t addressSpaceLimit = 512ULL << 20;
constexpr rlim_t cpuSecondsLimit = 4;
constexpr rlim_t outputLimit = 64ULL << 20;
constexpr std::size_t inputLimit = 64U << 20;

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

// Once the address space is over RLIMIT_AS, every mmap fails, even one that grows nothing.
// Under AddressSanitizer the shadow memory alone is far over the limit before main runs, so
// there the limit is the same allowance on top of what is mapped at start.
rlim_t addressSpaceAllowance()
{
    if constexpr (metafile_helper::addressSanitized)
        return mappedNow() + addressSpaceLimit;
    return addressSpaceLimit;
}

void limitResources()
{
    const auto addressSpace = addressSpaceAllowance();
    limit(RLIMIT_AS, addressSpace, addressSpace);
    // SIGXCPU at the soft limit, SIGKILL a second later should it be caught.
    limit(RLIMIT_CPU, cpuSecondsLimit, cpuSecondsLimit + 1);
    limit(RLIMIT_FSIZE, outputLimit, outputLimit);
    limit(RLIMIT_CORE, 0, 0);
    limit(RLIMIT_NOFILE, 64, 64);
}

std::string readAll(int fd)
{
    std::string data;
    char chunk[65536];
    for (;;) {
        const auto n = read(fd, chunk, sizeof chunk);
        if (n == 0)
            return data;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("cannot read input: ") + std::strerror(errno));
        }
        if (data.size() + std::size_t(n) > inputLimit)
            throw std::runtime_error("input larger than 64 MB");
        data.append(chunk, std::size_t(n));
    }
}

bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const auto n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Misbehaviour on request, so the viewer's tests can show that a hanging, spinning,
// crashing or flooding converter is contained. Has no effect unless the variable is set.
void injectFault(int out)
{
    const char* fault = std::getenv("LUMORA_METAFILE_TEST_FAULT");
    if (!fault)
        return;
    const std::string name = fault;
    if (name == "hang") {
        for (;;)
            pause();
    }
    if (name == "spin") {
        volatile unsigned long turns = 0;
        for (;;)
            turns = turns + 1;
    }
    if (name == "crash")
        std::raise(SIGSEGV);
    if (name == "flood") {
        const std::string block(1 << 20, 'x');
        while (writeAll(out, block)) { }
        std::_Exit(1);
    }
}

metafile_helper::Converted convert(const std::string& input)
{
    switch (forms::metafileKindOf(input)) {
    case forms::MetafileKind::Wmf:
        return metafile_helper::convertWmf(input);
    case forms::MetafileKind::Emf:
        return metafile_helper::convertEmf(input);
    case forms::MetafileKind::None:
        break;
    }
    throw std::runtime_error("not a WMF or EMF file");
}

} // namespace

int main()
{
    // The answer goes to a private copy of standard output; anything the libraries print
    // lands on standard error instead of inside the frame.
    const int out = dup(STDOUT_FILENO);
    if (out < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;

    try {
        limitResources();
        const auto input = readAll(STDIN_FILENO);
        injectFault(out);
        const auto converted = convert(input);
        const std::string header = "LMF1 OK " + std::to_string(converted.size.width) + ' '
            + std::to_string(converted.size.height) + ' ' + std::to_string(converted.svg.size())
            + '\n';
        return writeAll(out, header) && writeAll(out, converted.svg) ? 0 : 2;
    } catch (const std::exception& e) {
        std::string reason = e.what();
        for (auto& c : reason) {
            if (c == '\n' || c == '\r')
                c = ' ';
        }
        writeAll(out, "LMF1 ERR " + reason + '\n');
        return 1;
    }
}
