// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile.h"

#include "app/forms/error.h"
#include "app/forms/regular_file.h"
#include "app/picture/metafile_helper/limits.h"
#include "app/picture/picture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <unistd.h>

namespace forms {

namespace {

const QString helperName = QStringLiteral("lumora-metafile");

// The helper's arguments: "exact" or "inside", the size asked for (0 0: the natural size),
// the time it has, in milliseconds, and its parse budget, in megabytes.
QStringList helperArguments(QSize size, MetafileFit fit, std::chrono::milliseconds timeout)
{
    const qint64 parse = metafileParseBytes(size) >> 20;
    if (size.isEmpty())
        size = QSize(0, 0);
    return { fit == MetafileFit::Exact ? QStringLiteral("exact") : QStringLiteral("inside"),
        QString::number(size.width()), QString::number(size.height()),
        QString::number(timeout.count()), QString::number(parse) };
}

// What the pixels of `size` take while they cross: the viewer's copy and the piece the helper
// still holds.
qint64 pixelsInFlight(QSize size)
{
    return qint64(size.width()) * size.height() * 4 + answerPieceBytes;
}

// Reads the helper's answer as it comes, never holding more than the first line and the
// pixels that line announces: the output bound is the size asked for.
class AnswerReader
{
public:
    AnswerReader(const QString& path, QSize asked, MetafileFit fit)
        : path_(path)
        , asked_(asked)
        , fit_(fit)
    { }

    // Takes what the helper has written so far.
    void take(QProcess& process)
    {
        if (!answer_)
            takeLine(process);
        if (!answer_)
            return;
        auto* bits = rendered_.pixels.bits();
        while (process.bytesAvailable() > 0) {
            if (filled_ == rendered_.pixels.sizeInBytes())
                throw Error(QStringLiteral("Converting %1 gave too much output").arg(path_));
            const auto n = process.read(
                reinterpret_cast<char*>(bits) + filled_, rendered_.pixels.sizeInBytes() - filled_);
            if (n <= 0)
                break;
            filled_ += n;
        }
    }

    // The pixels once the helper has ended.
    RenderedMetafile finish()
    {
        if (!answer_)
            throw Error(QStringLiteral("The metafile converter gave no answer for %1").arg(path_));
        if (filled_ != rendered_.pixels.sizeInBytes())
            throw Error(
                QStringLiteral("The metafile converter gave a broken answer for %1").arg(path_));
        return std::move(rendered_);
    }

private:
    void takeLine(QProcess& process)
    {
        const QByteArray start = process.peek(maxAnswerLine);
        const auto end = start.indexOf('\n');
        if (end < 0) {
            if (start.size() >= maxAnswerLine)
                throw Error(
                    QStringLiteral("The metafile converter gave no answer for %1").arg(path_));
            return;
        }
        process.read(end + 1);
        const auto line = readAnswerLine(start.left(end));
        if (const auto* reason = std::get_if<QString>(&line))
            throw Error(QStringLiteral("Cannot convert %1: %2").arg(path_, *reason));
        const auto* answer = std::get_if<MetafileAnswer>(&line);
        if (!answer || answer->pixels != metafilePixelSize(answer->natural, asked_, fit_))
            throw Error(
                QStringLiteral("The metafile converter gave a broken answer for %1").arg(path_));
        const QSize natural = answer->natural;
        if (qint64(natural.width()) * natural.height() > maxPicturePixels
            || qint64(answer->pixels.width()) * answer->pixels.height() > maxPicturePixels)
            throw Error(QStringLiteral("%1 has an unusable size (%2 x %3)")
                            .arg(path_)
                            .arg(natural.width())
                            .arg(natural.height()));
        rendered_.natural = natural;
        rendered_.pixels = QImage(answer->pixels, QImage::Format_RGB32);
        if (rendered_.pixels.isNull())
            throw Error(QStringLiteral("No memory for the pixels of %1").arg(path_));
        answer_ = true;
    }

    QString path_;
    QSize asked_;
    MetafileFit fit_;
    bool answer_ = false;
    RenderedMetafile rendered_;
    qsizetype filled_ = 0;
};

} // namespace

MetafileKind metafileKind(const QByteArray& head)
{
    return metafileKindOf(std::string_view(head.constData(), std::size_t(head.size())));
}

QString metafileHelper()
{
    // The running program's folder, from the kernel: found without a QCoreApplication too.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString folder = QFileInfo(program).absolutePath();
    for (const QString& candidate : { folder + QLatin1Char('/') + helperName,
             folder + QStringLiteral("/../libexec/lumora-viewer/") + helperName }) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
    }
    throw Error(QStringLiteral("The metafile converter %1 is missing").arg(helperName));
}

qint64 metafileParseBytes(QSize size)
{
    const qint64 left = MemoryBudget::defaultCapacity - pixelsInFlight(size);
    return std::clamp(
        left, qint64(metafile_helper::leastParseBudget), qint64(metafile_helper::parseBudget));
}

qint64 metafileRenderCost(QSize size)
{
    return metafileParseBytes(size) + pixelsInFlight(size);
}

RenderedMetafile renderMetafile(
    const QString& path, QSize size, MetafileFit fit, std::chrono::milliseconds timeout)
{
    return renderMetafileWith(metafileHelper(), path, size, fit, timeout);
}

RenderedMetafile renderMetafileWith(const QString& helper, const QString& path, QSize size,
    MetafileFit fit, std::chrono::milliseconds timeout)
{
    if (qint64(size.width()) * size.height() > maxPicturePixels)
        throw TooLargeError(QStringLiteral("%1 asked for at %2 x %3, over the picture size bound")
                                .arg(path)
                                .arg(size.width())
                                .arg(size.height()));
    // The helper gets the opened file as its standard input, never the name: a FIFO or a
    // file swapped after the check cannot reach it.
    QFile file;
    openRegularFile(file, path);
    const int input = file.handle();

    QProcess process;
    process.setProgram(helper);
    process.setArguments(helperArguments(size, fit, timeout));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setWorkingDirectory(QDir::rootPath()); // never the browsed folder
    process.setChildProcessModifier([input] { ::dup2(input, STDIN_FILENO); });
    const auto stop = [&process](const QString& why) {
        process.kill();
        process.waitForFinished(5000); // a killed helper ends at once; never wait forever
        return Error(why);
    };

    const QDeadlineTimer deadline(timeout);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(int(deadline.remainingTime())))
        throw stop(QStringLiteral("Cannot start %1: %2").arg(helper, process.errorString()));
    file.close();

    AnswerReader reader(path, size, fit);
    try {
        while (process.state() != QProcess::NotRunning) {
            if (deadline.hasExpired())
                throw Error(QStringLiteral("Converting %1 took too long").arg(path));
            // No output while still running: the helper closed its output and is ending, or
            // is stalled; either way wait for its end, no longer than the deadline.
            if (!process.waitForReadyRead(int(deadline.remainingTime()))
                && process.state() != QProcess::NotRunning)
                process.waitForFinished(int(deadline.remainingTime()));
            reader.take(process);
        }
        reader.take(process);
    } catch (const Error& e) {
        throw stop(e.message());
    }
    if (process.exitStatus() == QProcess::CrashExit)
        throw Error(QStringLiteral("The metafile converter crashed on %1").arg(path));
    return reader.finish();
}

} // namespace forms
