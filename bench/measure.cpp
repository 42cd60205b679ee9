// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/measure.h"

#include "app/forms/file_list.h"
#include "app/forms/services.h"

#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTextStream>
#include <memory>
#include <sys/resource.h>
#include <vector>

double peakMemoryMb()
{
    rusage usage {};
    // The kernel keeps a high-water mark that does not fall when memory is freed, so a reading
    // covers everything the process did before it. A value of 204800 gives 200 megabytes.
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

bool writeBenchFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place at commit. When opening or writing
    // fails, the && chain skips commit and a file already at the path stays as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

double commandMedianMs(int runs, const QString& program, const QStringList& arguments)
{
    // One failed run spoils the whole result, so the flag is kept across the runs. The time
    // includes starting the process.
    bool failed = false;
    const double ms = medianMs(runs, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        // After a failure the || skips the wait, and the QProcess destructor kills the process
        // that was just started.
        failed = failed || !process.waitForFinished(60000) || process.exitCode() != 0;
    });
    return failed ? -1 : ms;
}

namespace {

void startTjbench(QProcess& process, const QString& file, const QString& scale)
{
    // start does not wait for the program; a missing tjbench shows up later, when the result is
    // asked for.
    process.start("tjbench",
        { file, "-bgrx", "-scale", scale, "-benchtime", "2", "-warmup", "1", "-quiet",
            "-nowrite" });
}

// The milliseconds of one decode that a finished tjbench reports; negative when it failed.
double tjbenchResultMs(QProcess& process)
{
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return -1;
    // The result line: format, subsampling, width, height, then the decode's megapixels a
    // second last (of the source's pixels).
    const QStringList lines
        = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return -1;
    // simplified joins the runs of blanks that pad the columns; without it the split would give
    // empty fields and shift the indexes below.
    const QStringList fields = lines.last().simplified().split(' ');
    if (fields.size() < 9)
        return -1;
    const double width = fields[4].toDouble(), height = fields[5].toDouble();
    const double megapixelsPerSecond = fields.last().toDouble();
    // Pixels divided by megapixels a second gives microseconds, hence the 1000: 4000 by 3000 at
    // 200 is 60 ms. Text that is not a number reads as 0 and ends as -1.
    return megapixelsPerSecond > 0 ? width * height / megapixelsPerSecond / 1000.0 : -1;
}

} // namespace

double tjbenchMs(const QString& file, const QString& scale)
{
    QProcess process;
    startTjbench(process, file, scale);
    return tjbenchResultMs(process);
}

double parallelTjbenchRate(const QStringList& files, const QString& scale, int processes)
{
    if (files.isEmpty() || processes < 1)
        return -1;
    // Held by pointer because a QProcess can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < processes; ++i) {
        running.push_back(std::make_unique<QProcess>());
        startTjbench(*running.back(), files[i % files.size()], scale);
    }
    double rate = 0;
    // The waits come one after another, but the processes run side by side. Decodes of 10 and 20
    // ms add 100 and 50, a rate of 150 a second. An early return destroys the remaining processes,
    // which kills them.
    for (const auto& process : running) {
        const double ms = tjbenchResultMs(*process);
        if (ms <= 0)
            return -1;
        rate += 1000.0 / ms;
    }
    return rate;
}

bool selectFileEntry(forms::FileListBox* list, const QString& name)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->entry(row) == name) {
            list->setCurrentIndex(list->model()->index(row, 0));
            return true;
        }
    }
    return false;
}

QString loadAverages()
{
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    // Keeps the first three fields: "0.52 0.58 0.59 1/389 1234" becomes "0.52 0.58 0.59".
    return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

double medianValue(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // An even count takes the upper of the two middle values, not their mean: 1, 2, 3, 10 gives 3.
    return values[values.size() / 2];
}

void PrintedMessages::show(const QString& text, forms::MsgIcon, const QString& caption)
{
    QTextStream(stderr) << "message: " << caption << ": " << text << '\n';
}

void useBenchServices(QSize screen)
{
    auto& s = forms::services();
    s.setMessages(std::make_unique<PrintedMessages>());
    s.setProgram(std::make_unique<UnlockedProgram>());
    s.setScreen(std::make_unique<forms::FixedScreenService>(screen));
}
