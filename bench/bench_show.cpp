// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench show FILE...`: the real click in "Auto-Fit Size" until the picture is painted
// in the pane, and the opening of the full-screen view on a 1920x1080 screen, each against
// libjpeg-turbo's djpeg decoding the same file. `lumora-bench make-photo OUT.jpg` writes a
// detailed 6000x4000 photo (noise over gradients, fixed seed, quality 90) to measure with.
#include "app/Form1.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/services.h"
#include "app/picture/picture.h"
#include "bench/measure.h"
#include "browse/Form8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTextStream>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

int benchMakePhoto(const QStringList& args)
{
    if (args.size() != 1 && args.size() != 2) {
        QTextStream(stderr) << "usage: lumora-bench make-photo OUT.jpg [SEED]\n";
        return 2;
    }
    constexpr int width = 6000, height = 4000;
    QImage photo(width, height, QImage::Format_RGB32);
    std::mt19937 random(args.size() == 2 ? args[1].toUInt() : 20261222U);
    std::uniform_int_distribution<int> noise(-40, 40);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto channel = [&](int base) { return std::clamp(base + noise(random), 0, 255); };
            line[x] = qRgb(
                channel(x * 255 / width), channel(y * 255 / height), channel(((x + y) / 16) % 256));
        }
    }
    QImageWriter writer(args[0], "jpeg");
    writer.setQuality(90);
    if (!writer.write(photo)) {
        QTextStream(stderr) << writer.errorString() << '\n';
        return 1;
    }
    return 0;
}

namespace {

double djpegMs(const QString& file, const QString& scale)
{
    QStringList args { "-outfile", "/dev/null", file };
    if (!scale.isEmpty())
        args = QStringList { "-scale", scale } + args;
    return commandMedianMs(5, "djpeg", args);
}

// The process's resident memory now, in megabytes.
double residentMemoryMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / 1048576.0
                            : -1;
}

} // namespace

int benchShow(const QStringList& files)
{
    if (files.isEmpty()) {
        QTextStream(stderr) << "usage: lumora-bench show FILE...\n";
        return 2;
    }
    useBenchServices({ 1920, 1080 });
    QTextStream out(stdout);
    constexpr int runs = 7;
    for (const QString& file : files) {
        const QFileInfo info(file);
        QDir::setCurrent(info.absolutePath());
        Form1 window;
        window.show();
        if (!selectFileEntry(window.File1, info.fileName())) {
            out << file << "\tnot listed\n";
            continue;
        }
        // The viewer keeps the picture it shows while its file is unchanged: the file's times
        // are set anew before each click, so that each click decodes.
        const QByteArray native = QFile::encodeName(info.absoluteFilePath());
        const auto touch = [&] { ::utimensat(AT_FDCWD, native.constData(), nullptr, 0); };
        const double pane = medianMs(runs, [&] {
            touch();
            window.File1_Click();
            window.Image1->grab(); // paints it now
        });
        const double paneMemory = peakMemoryMb();
        std::vector<double> fullTimes;
        for (int i = 0; i < runs; ++i) {
            touch();
            window.File1_Click(); // a fresh picture: nothing decoded beyond the pane's need
            fullTimes.push_back(medianMs(1, [&] {
                window.File1_DblClick();
                window.form8()->Image1->grab();
            }));
            window.form8()->close();
            QCoreApplication::processEvents();
        }
        std::sort(fullTimes.begin(), fullTimes.end());
        const double full = fullTimes[fullTimes.size() / 2];
        // "Actual Size": the full-size pixels of a picture shown fitted, decoded anew each time,
        // within the program's memory budget as the viewer's pictures are.
        std::vector<double> actualTimes;
        for (int i = 0; i < runs; ++i) {
            const forms::Picture shown = forms::Picture::load(
                info.absoluteFilePath(), { 800, 600 }, { forms::services().memory() });
            actualTimes.push_back(medianMs(1, [&] { (void)shown.full(); }));
        }
        std::sort(actualTimes.begin(), actualTimes.end());
        const double actual = actualTimes[actualTimes.size() / 2];
        // What stays resident once the last full-size picture has gone, and a moment later.
        const double residentAfter = residentMemoryMb();
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        const double residentLater = residentMemoryMb();
        const double tjWhole = tjbenchMs(info.absoluteFilePath(), "1/1");
        const double eighth = djpegMs(info.absoluteFilePath(), "1/8");
        const double half = djpegMs(info.absoluteFilePath(), "1/2");
        const double whole = djpegMs(info.absoluteFilePath(), {});
        out << "file\t" << file << "\nshown in the pane (auto-fit) median ms\t" << pane
            << "\nfull-screen view 1920x1080 median ms\t" << full << "\ndjpeg -scale 1/8 ms\t"
            << eighth << "\ndjpeg -scale 1/2 ms\t" << half << "\ndjpeg full ms\t" << whole;
        if (eighth > 0 && half > 0)
            out << "\npane / djpeg 1/8\t" << pane / eighth << "\nfull screen / djpeg 1/2\t"
                << full / half;
        out << "\nfull-size decode (Actual Size) median ms\t" << actual << "\ntjbench 1/1 ms\t"
            << tjWhole;
        if (tjWhole > 0)
            out << "\nfull size / tjbench 1/1\t" << actual / tjWhole;
        out << "\nresident memory after Actual Size MB\t" << residentAfter
            << "\nresident memory 1.2 s later MB\t" << residentLater;
        out << "\npeak memory in the pane MB\t" << paneMemory
            << "\npeak memory with the full-screen view MB\t" << peakMemoryMb() << "\n";
    }
    return 0;
}
