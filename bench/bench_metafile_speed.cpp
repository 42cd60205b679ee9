// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench metafile FILE...`: each metafile rendered through the real helper process as
// the viewer starts it, in the pane (the size its auto-fit asks for), at its natural size and
// drawn over a whole 1920x1080 screen, paired by rounds against an earlier build's helper (the
// program LUMORA_BENCH_EARLIER_HELPER names, when set) and against the floor
// (lumora-floor-metafile: the same process start and answer, the records drawn straight with
// QPainter).
// `lumora-bench metafile --corpus DIR`: every good metafile under DIR in the pane, the player
// against the earlier helper: median and worst of each.
// `lumora-bench metafile --actual FILE`: the file loaded and drawn at "Actual Size" as the
// pane does it, with the peak memory of the program and of its helper.
#include "app/fit.h"
#include "app/forms/error.h"
#include "app/picture/metafile.h"
#include "app/picture/picture.h"
#include "bench/measure.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <exception>
#include <sys/resource.h>

namespace {

constexpr QSize metafilePaneBox(static_cast<int>(fitBoxWidth), static_cast<int>(fitBoxHeight));
constexpr QSize screen(1920, 1080);

enum class Route { Player, Earlier, Floor };

// What a render that was not run counts as.
constexpr double notRun = -2;

QString floorProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lumora-floor-metafile");
}

// One render through `route`: its milliseconds, negative when it failed.
double renderMs(Route route, const QString& path, QSize size, forms::MetafileFit fit)
{
    const QString program = route == Route::Floor ? floorProgram()
        : route == Route::Earlier ? qEnvironmentVariable("LUMORA_BENCH_EARLIER_HELPER")
                                  : forms::metafileHelper();
    if (program.isEmpty())
        return notRun;
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    try {
        (void)forms::renderMetafileWith(program, path, size, fit);
    } catch (const std::exception&) {
        ok = false;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return ok ? ms : -1;
}

QString ms(double value)
{
    if (value == notRun)
        return QStringLiteral("-");
    return value < 0 ? QStringLiteral("failed") : QString::number(value, 'f', 0) + " ms";
}

QString ratio(double value, double floor)
{
    return value < 0 || floor <= 0 ? QStringLiteral("-") : QString::number(value / floor, 'f', 2);
}

// The rows of one file: each size, the three routes in turn for `rounds` rounds.
void timeFile(QTextStream& out, const QString& path, int rounds)
{
    QSize natural;
    try {
        natural = forms::renderMetafile(path, QSize(1, 1), forms::MetafileFit::Exact).natural;
    } catch (const forms::Error& error) {
        out << path << "\tfailed: " << error.message() << '\n';
        return;
    }
    struct Size
    {
        const char* name;
        QSize asked;
        forms::MetafileFit fit;
    };
    const Size sizes[] = {
        { "pane", metafilePaneBox, forms::MetafileFit::Inside },
        { "natural", natural, forms::MetafileFit::Exact },
        { "full screen", screen, forms::MetafileFit::Exact },
    };
    for (const Size& size : sizes) {
        const QSize pixels = forms::metafilePixelSize(natural, size.asked, size.fit);
        if (qint64(pixels.width()) * pixels.height() > 4096LL * 4096)
            continue; // the natural size of a large picture: see --actual
        std::vector<double> times[3];
        for (int round = 0; round < rounds; ++round)
            for (const Route route : { Route::Player, Route::Earlier, Route::Floor })
                times[int(route)].push_back(renderMs(route, path, size.asked, size.fit));
        const double player = medianValue(times[0]), earlier = medianValue(times[1]),
                     floor = medianValue(times[2]);
        out << path << '\t' << size.name << ' ' << pixels.width() << 'x' << pixels.height()
            << "\tplayer " << ms(player) << "\tearlier " << ms(earlier) << "\tfloor " << ms(floor)
            << "\tplayer/floor " << ratio(player, floor) << "\tearlier/floor "
            << ratio(earlier, floor) << "\tload " << loadAverages() << '\n';
        out.flush();
    }
}

// The good metafiles under `folder` (a corpus's "good" folder or the corpus itself).
QStringList goodMetafiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(
        folder, { "*.emf", "*.wmf", "*.EMF", "*.WMF" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.contains(QStringLiteral("/bad/")))
            files << file;
    }
    files.sort();
    return files;
}

int timeCorpus(QTextStream& out, const QString& folder, int rounds)
{
    const QStringList files = goodMetafiles(folder);
    std::vector<double> player, earlier;
    struct Slower
    {
        QString file;
        double player, earlier;
    };
    std::vector<Slower> slower;
    for (const QString& file : files) {
        std::vector<double> p, s;
        for (int round = 0; round < rounds; ++round) {
            p.push_back(renderMs(Route::Player, file, metafilePaneBox, forms::MetafileFit::Inside));
            s.push_back(
                renderMs(Route::Earlier, file, metafilePaneBox, forms::MetafileFit::Inside));
        }
        player.push_back(medianValue(p));
        earlier.push_back(medianValue(s));
        if (player.back() > earlier.back() && earlier.back() >= 0)
            slower.push_back({ file, player.back(), earlier.back() });
    }
    const auto worst = [](const std::vector<double>& v) {
        return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
    };
    out << "corpus metafiles in the pane\t" << files.size() << "\nplayer median\t"
        << ms(medianValue(player)) << "\tworst\t" << ms(worst(player)) << "\nearlier median\t"
        << ms(medianValue(earlier)) << "\tworst\t" << ms(worst(earlier))
        << " (failed renders count as -1)\n"
        << "files the player draws slower (median of " << rounds << ")\t" << slower.size() << '\n';
    for (const Slower& s : slower)
        out << '\t' << s.file << "\tplayer " << ms(s.player) << "\tearlier " << ms(s.earlier)
            << '\n';
    out << "load\t" << loadAverages() << '\n';
    return 0;
}

double childPeakMb()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

int timeActualSize(QTextStream& out, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    try {
        // As the pane in "Actual Size": loaded for no bound, then drawn at the natural size.
        const forms::Picture picture = forms::Picture::load(path);
        const double loaded = double(timer.nsecsElapsed()) / 1e6;
        const quint64 before = forms::decodeCount();
        const QImage drawn = picture.full();
        const double shown = double(timer.nsecsElapsed()) / 1e6;
        // Drawn from a render at the natural size, or from the load's smaller one, scaled up.
        const bool rendered = forms::decodeCount() > before
            && childPeakMb() * (1 << 20) > double(drawn.width()) * drawn.height() * 4;
        out << path << "\tnatural " << picture.size().width() << 'x' << picture.size().height()
            << "\tloaded at " << double(picture.memoryBytes()) / 4e6 << " Mpx in " << ms(loaded)
            << "\tdrawn " << drawn.width() << 'x' << drawn.height() << ' '
            << (rendered ? "rendered at that size" : "scaled up") << ", shown after " << ms(shown)
            << "\tpeak memory: program " << QString::number(peakMemoryMb(), 'f', 0)
            << " MB, helper " << QString::number(childPeakMb(), 'f', 0) << " MB\tload "
            << loadAverages() << '\n';
    } catch (const forms::Error& error) {
        out << path << "\trefused: " << error.message() << "\tpeak memory: program "
            << QString::number(peakMemoryMb(), 'f', 0) << " MB, helper "
            << QString::number(childPeakMb(), 'f', 0) << " MB\n";
    }
    return 0;
}

} // namespace

int benchMetafile(QStringList args)
{
    QTextStream out(stdout);
    int rounds = 5;
    if (args.size() >= 2 && args.first() == "--rounds") {
        rounds = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    if (args.size() == 2 && args.first() == "--corpus")
        return timeCorpus(out, args[1], rounds);
    if (args.size() == 2 && args.first() == "--actual")
        return timeActualSize(out, args[1]);
    if (args.isEmpty() || args.first().startsWith("--")) {
        QTextStream(stderr) << "usage: lumora-bench metafile [--rounds N] FILE... | --corpus DIR "
                               "| --actual FILE\n";
        return 2;
    }
    for (const QString& file : args)
        timeFile(out, file, rounds);
    return 0;
}
