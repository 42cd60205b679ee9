// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench jpeg FILE [THREADS] [ROUNDS]`: the JPEG decodes inside the process, each on one
// thread and on THREADS threads at once, paired in alternating rounds with libjpeg-turbo's own
// benchmark (tjbench) decoding the same file on one and on THREADS processes: the full-size
// decode, the 1/2 decode shrunk for a 1920x1080 screen as it comes, and a picture loaded for the
// full-screen show, for the pane and at "Actual Size".
#include "app/forms/services.h"
#include "app/picture/jpeg_direct.h"
#include "app/picture/memory_budget.h"
#include "app/picture/picture.h"
#include "app/picture/raster_decoder.h"
#include "bench/measure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace {

constexpr QSize showScreen(1920, 1080);
constexpr QSize jpegPaneBox(449, 385); // the pane's auto-fit box
constexpr QSize actualShown(800, 600); // the fitted picture "Actual Size" starts from

// One kind of decode: `once` does one and gives the milliseconds of its timed part, negative
// when it failed; `scale` is the tjbench decode it is measured against.
struct JpegRow
{
    QString name;
    QString scale;
    std::function<double()> once;
};

double elapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A decode through a stream of the file, as the viewer's JPEG path reads it.
double timedStreamDecode(
    const QString& path, const std::function<std::optional<QImage>(std::FILE*)>& decode)
{
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    const bool ok = file && decode(file.get()).has_value();
    return ok ? elapsedMs(timer) : -1;
}

std::vector<JpegRow> jpegRows(const QString& path, QSize stored)
{
    const QSize shrunk = forms::coveringSize(stored / 2, showScreen);
    const forms::LoadTerms covering { forms::MemoryBudget(), forms::MemoryBudget::For::Show, true };
    const auto load = [path, covering](QSize bound) {
        QElapsedTimer timer;
        timer.start();
        return forms::Picture::load(path, bound, covering).size().isEmpty() ? -1 : elapsedMs(timer);
    };
    return {
        { "decodeJpegDirect 1/1", "1/1",
            [path] {
                return timedStreamDecode(
                    path, [](std::FILE* file) { return forms::decodeJpegDirect(file, 1); });
            } },
        { QStringLiteral("decodeJpegShrunk 1/2 to %1x%2").arg(shrunk.width()).arg(shrunk.height()),
            "1/2",
            [path, shrunk] {
                return timedStreamDecode(path,
                    [shrunk](std::FILE* file) { return forms::decodeJpegShrunk(file, 2, shrunk); });
            } },
        { "Picture::load, full-screen show", "1/2", [load] { return load(showScreen); } },
        { "Picture::load, pane", "1/8", [load] { return load(jpegPaneBox); } },
        { "Actual Size (Picture::full)", "1/1",
            [path] {
                // Within the program's budget, as the viewer's pictures are: it keeps the
                // memory of the last full-size pixels for the next.
                const forms::Picture shown
                    = forms::Picture::load(path, actualShown, { forms::services().memory() });
                QElapsedTimer timer;
                timer.start();
                return shown.full().isNull() ? -1 : elapsedMs(timer);
            } },
    };
}

// `perThread` runs of `once` on each of `threads` threads started together: every run's
// milliseconds, or nothing when one failed.
std::vector<double> timedOnThreads(const std::function<double()>& once, int threads, int perThread)
{
    std::mutex lock;
    std::vector<double> times;
    bool failed = false;
    {
        std::vector<std::jthread> running;
        running.reserve(std::size_t(threads));
        for (int t = 0; t < threads; ++t)
            running.emplace_back([&] {
                for (int i = 0; i < perThread; ++i) {
                    const double ms = once();
                    const std::lock_guard held(lock);
                    failed = failed || ms < 0;
                    times.push_back(ms);
                }
            });
    }
    return failed ? std::vector<double>() : times;
}

// The page faults the process has taken so far, and the milliseconds the kernel worked for it.
struct KernelUse
{
    double faults = 0;
    double kernelMs = 0;

    static KernelUse now()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return { double(usage.ru_minflt + usage.ru_majflt),
            double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3 };
    }
};

// The milliseconds of one tjbench decode at `scale` on `processes` processes at once.
double tjbenchOnMs(const QString& path, const QString& scale, int processes)
{
    if (processes == 1)
        return tjbenchMs(path, scale);
    const double rate = parallelTjbenchRate({ path }, scale, processes);
    return rate > 0 ? processes * 1000.0 / rate : -1;
}

} // namespace

int benchJpeg(const QStringList& args)
{
    if (args.isEmpty() || args.size() > 3) {
        QTextStream(stderr) << "usage: lumora-bench jpeg FILE [THREADS] [ROUNDS]\n";
        return 2;
    }
    const QString& path = args[0];
    const int threads = args.size() > 1 ? std::max(1, args[1].toInt()) : 6;
    const int rounds = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    const QSize stored = QImageReader(path).size();
    if (stored.isEmpty()) {
        QTextStream(stderr) << path << ": not a picture\n";
        return 1;
    }
    QTextStream out(stdout);
    const std::vector<JpegRow> rows = jpegRows(path, stored);
    const std::vector<int> counts = threads == 1 ? std::vector { 1 } : std::vector { 1, threads };
    constexpr int perThread = 4;
    // Per row and thread count, ours; per scale and process count, tjbench: a median a round.
    std::map<std::pair<int, int>, std::vector<double>> ours, faults, kernel;
    std::map<std::pair<QString, int>, std::vector<double>> floor;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (const int n : counts) {
                (void)rows[r].once(); // untimed: the file's pages and the allocator warm
                const KernelUse before = KernelUse::now();
                const double ms = medianValue(timedOnThreads(rows[r].once, n, perThread));
                ours[{ int(r), n }].push_back(ms);
                const KernelUse after = KernelUse::now();
                const double decodes = n * perThread;
                faults[{ int(r), n }].push_back((after.faults - before.faults) / decodes);
                kernel[{ int(r), n }].push_back((after.kernelMs - before.kernelMs) / decodes);
            }
        for (const QString scale : { "1/1", "1/2", "1/8" })
            for (const int n : counts)
                floor[{ scale, n }].push_back(tjbenchOnMs(path, scale, n));
        out << "round " << round + 1 << " of " << rounds << ", load " << loadAverages() << '\n';
        out.flush();
    }
    out << "file\t" << path << " (" << stored.width() << 'x' << stored.height() << ")\n"
        << "decode\tthreads\tours ms\ttjbench ms\tratio (of each round's pair)\t"
           "page faults, kernel ms a decode\n";
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const int n : counts) {
            const std::vector<double>& mine = ours[{ int(r), n }];
            const std::vector<double>& theirs = floor[{ rows[r].scale, n }];
            // The ratio of each round's pair, which shared the machine's load of the moment.
            std::vector<double> ratios;
            for (std::size_t i = 0; i < mine.size(); ++i)
                if (mine[i] > 0 && theirs[i] > 0)
                    ratios.push_back(mine[i] / theirs[i]);
            out << rows[r].name << '\t' << n << '\t' << medianValue(mine) << '\t'
                << medianValue(theirs) << " (" << rows[r].scale << ")\t";
            if (ratios.size() == mine.size())
                out << medianValue(ratios);
            else
                out << "failed";
            out << '\t' << medianValue(faults[{ int(r), n }]) << ", "
                << medianValue(kernel[{ int(r), n }]) << '\n';
        }
    out << "load average\t" << loadAverages() << '\n';
    return 0;
}
