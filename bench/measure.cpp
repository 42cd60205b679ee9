// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/measure.h"

#include "app/forms/services.h"

#include <QProcess>
#include <QSaveFile>
#include <QTextStream>
#include <sys/resource.h>

double peakMemoryMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

bool writeBenchFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

double commandMedianMs(int runs, const QString& program, const QStringList& arguments)
{
    bool failed = false;
    const double ms = medianMs(runs, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        failed = failed || !process.waitForFinished(60000) || process.exitCode() != 0;
    });
    return failed ? -1 : ms;
}

double tjbenchMs(const QString& file, const QString& scale)
{
    QProcess process;
    process.start(
        "tjbench", { file, "-bgrx", "-scale", scale, "-benchtime", "2", "-warmup", "1", "-quiet" });
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return -1;
    // The result line: format, subsampling, width, height, then the decode's megapixels a
    // second last (of the source's pixels).
    const QStringList lines
        = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return -1;
    const QStringList fields = lines.last().simplified().split(' ');
    if (fields.size() < 9)
        return -1;
    const double width = fields[4].toDouble(), height = fields[5].toDouble();
    const double megapixelsPerSecond = fields.last().toDouble();
    return megapixelsPerSecond > 0 ? width * height / megapixelsPerSecond / 1000.0 : -1;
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
