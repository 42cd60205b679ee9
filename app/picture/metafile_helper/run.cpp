// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/run.h"

#include "app/picture/metafile_helper/limits.h"
#include "app/picture/metafile_helper/metafile_player.h"
#include "app/picture/metafile_helper/wmf_scan.h"
#include "app/picture/picture.h"

#include <QGuiApplication>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace metafile_helper {

namespace {

constexpr std::size_t inputLimit = 64U << 20;

Request parseRequest(int argc, char** argv)
{
    Request request;
    if (argc == 1)
        return request;
    if (argc < 4 || argc > 6)
        throw std::runtime_error(
            "usage: lumora-metafile [exact|inside WIDTH HEIGHT [MS [PARSE_MB]]]");
    const std::string fit = argv[1];
    if (fit != "exact" && fit != "inside")
        throw std::runtime_error("the fit is exact or inside");
    request.fit = fit == "exact" ? forms::MetafileFit::Exact : forms::MetafileFit::Inside;
    const auto number = [](const char* text, long long most) {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text, &end, 10);
        if (errno != 0 || *end != '\0' || end == text || value < 0 || value > most)
            throw std::runtime_error(std::string("not a usable number: ") + text);
        return value;
    };
    request.size = QSize(int(number(argv[2], 1'000'000)), int(number(argv[3], 1'000'000)));
    if (argc >= 5)
        request.time = std::chrono::milliseconds(number(argv[4], 24LL * 3600 * 1000));
    if (argc == 6)
        request.parseBytes = std::uint64_t(number(argv[5], parseBudget >> 20)) << 20;
    if (qint64(request.size.width()) * request.size.height() > forms::maxPicturePixels)
        throw std::runtime_error("the size asked for is over the picture size bound");
    return request;
}

// The most pixel bytes the request can lead to.
std::uint64_t mostPixelBytes(const Request& request)
{
    const qint64 pixels = request.size.isEmpty()
        ? forms::maxPicturePixels
        : qint64(request.size.width()) * request.size.height();
    return std::uint64_t(pixels) * 4;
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

bool writeAll(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const auto n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool writeAll(int fd, const QByteArray& data)
{
    return writeAll(fd, data.constData(), std::size_t(data.size()));
}

// Writes the pixels a piece at a time, giving each piece's memory back once it is written:
// while the viewer fills its copy, this one empties, so the two together hold the picture
// about once.
bool writeReleasing(int fd, const QImage& image)
{
    constexpr auto piece = std::size_t(forms::answerPieceBytes);
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto* data = reinterpret_cast<const char*>(image.constBits());
    const auto size = std::size_t(image.sizeInBytes());
    for (std::size_t done = 0; done < size; done += piece) {
        const std::size_t length = std::min(piece, size - done);
        if (!writeAll(fd, data + done, length))
            return false;
        // The whole pages of what was written, as offsets; the picture is not read again.
        const auto start = reinterpret_cast<std::uintptr_t>(data);
        const std::size_t from = (start + done + page - 1) / page * page - start;
        const std::size_t to = (start + done + length) / page * page - start;
        if (to > from)
            madvise(const_cast<char*>(data) + from, to - from, MADV_DONTNEED);
    }
    return true;
}

// The natural size from the header (a WMF without a placeable header: libwmf's estimate, and
// the box its drawing lies in).
MetafileFrame frameOf(const std::string& input)
{
    switch (forms::metafileKindOf(input)) {
    case forms::MetafileKind::Wmf:
        return wmfFrame(input);
    case forms::MetafileKind::Emf: {
        const auto size = forms::emfHeaderSize(input);
        if (!size || size->width <= 0 || size->height <= 0 || size->width > 1'000'000
            || size->height > 1'000'000)
            throw std::runtime_error("EMF header records no usable size");
        return { *size, QRectF() };
    }
    case forms::MetafileKind::None:
        break;
    }
    throw std::runtime_error("not a WMF or EMF file");
}

} // namespace

int run(int argc, char** argv, TestHook hook)
{
    closeInheritedDescriptors();
    // The answer goes to a private copy of standard output; anything the libraries print
    // lands on standard error instead of inside the answer.
    const int out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (out < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;

    try {
        const Request request = parseRequest(argc, argv);
        const rlim_t allowed = limitResources(mostPixelBytes(request), request.parseBytes);
        const std::string input = readAll(STDIN_FILENO);
        if (hook)
            hook(out, request);
        const MetafileFrame frame = frameOf(input);
        const QSize natural(int(frame.natural.width), int(frame.natural.height));
        if (qint64(natural.width()) * natural.height() > forms::maxPicturePixels)
            throw std::runtime_error("the picture is over the picture size bound");
        const QSize pixels = forms::metafilePixelSize(natural, request.size, request.fit);
        allowPixels(allowed, std::uint64_t(pixels.width()) * pixels.height() * 4);

        // Records that do not fit the file, or that draw nothing the player plays (EMF+
        // alone), are refused here, before any font is set up.
        if (!playable(input, !frame.drawn.isEmpty()))
            throw std::runtime_error("the file's records cannot be played");

        // Text needs fonts, and fonts a GUI application; the offscreen platform needs no
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        const QImage image = playMetafile(input, pixels, frame.drawn);
        // Large pixels go through the pipe faster in larger pieces; where the pipe cannot
        // grow (or is no pipe) they go as they can.
        fcntl(out, F_SETPIPE_SZ, 1 << 20);
        return writeAll(out, forms::answerLine({ natural, pixels })) && writeReleasing(out, image)
            ? 0
            : 2;
    } catch (const std::exception& e) {
        writeAll(out, forms::refusalLine(QString::fromLocal8Bit(e.what())));
        return 1;
    }
}

} // namespace metafile_helper
