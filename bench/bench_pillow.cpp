// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench gif FILE [ROUNDS]`: the real click on a GIF in the file list until its picture
// is painted in the pane ("Auto-Fit Size"); `lumora-bench bmp FILE [ROUNDS]`: the real double
// click on a bitmap (clicked first, untimed) until its full-screen view on a 1920x1080 screen
// is painted. Each paired, round by round and in alternating order, with Pillow decoding the
// same file to 32-bit pixels (see bench/pillow.h), and printed with the ratio. `lumora-bench
// make-gif OUT.gif` writes a 1600x1200 photo-like GIF to measure with.
#include "app/Form1.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "bench/measure.h"
#include "bench/pillow.h"
#include "browse/Form8.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <array>
#include <cmath>
#include <fcntl.h>
#include <gif_lib.h>
#include <random>
#include <sys/stat.h>

namespace {

constexpr double pillowTarget = 1.3;

enum class Gesture { ClickToPane, DoubleClickToFullScreen };

// The viewer's time for one gesture on the only file of its folder, in milliseconds, and
// Pillow's for the same file, measured in alternating rounds.
int pairedWithPillow(const QString& file, int rounds, Gesture gesture, const QString& what)
{
    QTextStream out(stdout);
    out << "file\t" << file << "\nviewer\t" << what << "\nrounds\t" << rounds << '\n';
    PillowDecoder pillow;
    QString why;
    if (!pillow.start(&why)) {
        out << "Pillow\tskipped: " << why << '\n';
        return 0;
    }
    // A folder of its own: no neighbour is prepared ahead while the clicks are timed.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QFileInfo(file).fileName());
    if (!folder.isValid() || !QFile::copy(file, copy)) {
        QTextStream(stderr) << "cannot copy " << file << '\n';
        return 1;
    }
    useBenchServices({ 1920, 1080 });
    QDir::setCurrent(folder.path());
    Form1 window;
    window.show();
    if (!selectFileEntry(window.File1, QFileInfo(copy).fileName())) {
        QTextStream(stderr) << file << " is not listed\n";
        return 1;
    }
    // The viewer keeps the picture it shows while its file is unchanged: the file's times are
    // set anew before each click, so that each click decodes.
    const QByteArray native = QFile::encodeName(copy);
    const auto once = [&] {
        ::utimensat(AT_FDCWD, native.constData(), nullptr, 0);
        QElapsedTimer clock;
        if (gesture == Gesture::ClickToPane) {
            clock.start();
            window.File1_Click();
            window.Image1->grab(); // paints it now
        } else {
            window.File1_Click();
            clock.start();
            window.File1_DblClick();
            window.form8()->Image1->grab();
        }
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (window.form8()) {
            window.form8()->close();
            QCoreApplication::processEvents();
        }
        return ms;
    };
    constexpr int perRound = 3;
    std::vector<double> viewer, pixels, decoded;
    for (int round = 0; round < rounds; ++round) {
        const auto ours = [&] {
            for (int i = 0; i < perRound; ++i)
                viewer.push_back(once());
        };
        const auto theirs = [&] {
            const PillowDecoder::Times t = pillow.decode(copy, perRound);
            pixels.insert(pixels.end(), t.pixelsMs.begin(), t.pixelsMs.end());
            decoded.insert(decoded.end(), t.decodeMs.begin(), t.decodeMs.end());
        };
        if (round % 2 == 0)
            ours(), theirs();
        else
            theirs(), ours();
    }
    if (pixels.empty()) {
        out << "Pillow\tskipped: it cannot decode the file\n";
        return 0;
    }
    const double ms = medianValue(viewer), floor = medianValue(pixels);
    out << "picture\t" << window.Image1->picture().size().width() << 'x'
        << window.Image1->picture().size().height() << "\nviewer median ms\t" << ms
        << "\nPillow open, load and conversion to RGB(A) median ms\t" << floor
        << "\nPillow open and load alone median ms\t" << medianValue(decoded)
        << "\nviewer / Pillow\t" << ms / floor << "\ntarget\t" << pillowTarget << "\nload average\t"
        << loadAverages() << '\n';
    return 0;
}

int roundsFrom(const QStringList& args)
{
    return args.size() > 1 ? std::max(1, args[1].toInt()) : 9;
}

// A photo-like scene: gradients that drift across the picture, a few soft round shapes and a
// little grain.
std::array<double, 3> scene(int x, int y, int width, int height, std::mt19937& random)
{
    std::uniform_real_distribution<double> grain(-8, 8);
    const double u = double(x) / width, v = double(y) / height;
    std::array<double, 3> c { 70 + 120 * v + 30 * std::sin(x / 97.0 + y / 53.0),
        60 + 110 * (1 - v) + 40 * std::cos(x / 131.0), 150 + 80 * std::sin((x + y) / 211.0) };
    constexpr std::array<std::array<double, 5>, 4> shapes { {
        // centre u, v, radius, colour (red, then blue)
        { 0.3, 0.4, 0.12, 230, 40 },
        { 0.7, 0.6, 0.18, 40, 200 },
        { 0.5, 0.8, 0.10, 250, 220 },
        { 0.15, 0.75, 0.08, 20, 30 },
    } };
    for (const auto& s : shapes) {
        const double d = std::hypot(u - s[0], (v - s[1]) * height / width) / s[2];
        const double w = std::clamp(1.5 - d, 0.0, 1.0); // soft edge
        c[0] = c[0] * (1 - w) + s[3] * w;
        c[2] = c[2] * (1 - w) + s[4] * w;
    }
    for (double& channel : c)
        channel += grain(random);
    return c;
}

} // namespace

int benchGif(const QStringList& args)
{
    if (args.isEmpty() || args.size() > 2) {
        QTextStream(stderr) << "usage: lumora-bench gif FILE [ROUNDS]\n";
        return 2;
    }
    return pairedWithPillow(args[0], roundsFrom(args), Gesture::ClickToPane,
        "click in the file list to the picture painted in the pane (Auto-Fit Size)");
}

int benchBmp(const QStringList& args)
{
    if (args.isEmpty() || args.size() > 2) {
        QTextStream(stderr) << "usage: lumora-bench bmp FILE [ROUNDS]\n";
        return 2;
    }
    return pairedWithPillow(args[0], roundsFrom(args), Gesture::DoubleClickToFullScreen,
        "double click in the file list (after its click) to the full-screen view painted, "
        "1920x1080");
}

int benchMakeGif(const QStringList& args)
{
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: lumora-bench make-gif OUT.gif\n";
        return 2;
    }
    constexpr int width = 1600, height = 1200;
    // 6 x 7 x 6 levels of red, green and blue, ordered dithering over 4x4 cells.
    constexpr std::array<int, 3> levels { 6, 7, 6 };
    constexpr std::array<std::array<int, 4>, 4> bayer { { { 0, 8, 2, 10 }, { 12, 4, 14, 6 },
        { 3, 11, 1, 9 }, { 15, 7, 13, 5 } } };
    std::vector<GifColorType> colours(256, GifColorType { 0, 0, 0 });
    for (int r = 0; r < levels[0]; ++r)
        for (int g = 0; g < levels[1]; ++g)
            for (int b = 0; b < levels[2]; ++b) {
                const int index = (r * levels[1] + g) * levels[2] + b;
                colours[size_t(index)] = { GifByteType(r * 255 / (levels[0] - 1)),
                    GifByteType(g * 255 / (levels[1] - 1)),
                    GifByteType(b * 255 / (levels[2] - 1)) };
            }
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(args[0]).constData(), false, &error);
    ColorMapObject* map = gif ? GifMakeMapObject(256, colours.data()) : nullptr;
    bool written = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR
        && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
    std::mt19937 random(20261226U);
    std::vector<GifPixelType> row(width);
    for (int y = 0; y < height && written; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<double, 3> c = scene(x, y, width, height, random);
            const double dither = (bayer[size_t(y % 4)][size_t(x % 4)] + 0.5) / 16.0;
            int index = 0;
            for (size_t i = 0; i < 3; ++i) {
                const double scaled = std::clamp(c[i], 0.0, 255.0) * (levels[i] - 1) / 255.0;
                index = index * levels[i] + std::min(levels[i] - 1, int(scaled + dither));
            }
            row[size_t(x)] = GifPixelType(index);
        }
        written = EGifPutLine(gif, row.data(), width) != GIF_ERROR;
    }
    if (map)
        GifFreeMapObject(map);
    if (gif && EGifCloseFile(gif, &error) == GIF_ERROR)
        written = false;
    if (!written) {
        QTextStream(stderr) << "cannot write " << args[0] << '\n';
        return 1;
    }
    return 0;
}
