#include "app/picture/metafile.h"

#include "app/forms/error.h"
#include "app/picture/picture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace forms {

namespace {

constexpr qint64 maxHelperOutput = 64LL << 20;
const QString helperName = QStringLiteral("lumora-metafile");

QString findHelper()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QStringLiteral(LUMORA_BUILD_DIR);
    for (const auto& folder : folders) {
        const QFileInfo candidate(folder + QLatin1Char('/') + helperName);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    throw Error(QStringLiteral("The metafile converter %1 is missing").arg(helperName));
}

// Runs the helper with the file as its standard input and collects its standard output,
// never more than maxHelperOutput bytes and never longer than `timeout`.
QByteArray runHelper(const QString& helper, const QString& path, std::chrono::milliseconds timeout)
{
    QProcess process;
    process.setProgram(helper);
    process.setStandardInputFile(path);
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto stop = [&process](const QString& why) {
        process.kill();
        process.waitForFinished(5000); // a killed helper ends at once; never wait forever
        return Error(why);
    };

    const QDeadlineTimer deadline(timeout);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(int(deadline.remainingTime())))
        throw stop(QStringLiteral("Cannot start %1: %2").arg(helper, process.errorString()));

    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            throw stop(QStringLiteral("Converting %1 took too long").arg(path));
        // No output while still running: the helper closed its output and is ending, or
        // is stalled; either way wait for its end, no longer than the deadline.
        if (!process.waitForReadyRead(int(deadline.remainingTime()))
            && process.state() != QProcess::NotRunning)
            process.waitForFinished(int(deadline.remainingTime()));
        output += process.readAllStandardOutput();
        if (output.size() > maxHelperOutput)
            throw stop(QStringLiteral("Converting %1 gave too much output").arg(path));
    }
    output += process.readAllStandardOutput();
    if (output.size() > maxHelperOutput)
        throw Error(QStringLiteral("Converting %1 gave too much output").arg(path));
    if (process.exitStatus() == QProcess::CrashExit)
        throw Error(QStringLiteral("The metafile converter crashed on %1").arg(path));
    return output;
}

// Reads the helper's frame: "LMF1 OK w h n\n" and n bytes of SVG, or "LMF1 ERR reason\n".
Metafile parseFrame(const QByteArray& output, const QString& path)
{
    const auto lineEnd = output.indexOf('\n');
    const auto header = output.left(lineEnd).split(' ');
    if (lineEnd < 0 || header.value(0) != "LMF1")
        throw Error(QStringLiteral("The metafile converter gave no answer for %1").arg(path));
    if (const QByteArray refused = "LMF1 ERR "; output.startsWith(refused)) {
        const auto reason = output.mid(refused.size(), lineEnd - refused.size());
        throw Error(QStringLiteral("Cannot convert %1: %2").arg(path, QString::fromUtf8(reason)));
    }
    bool okWidth = false, okHeight = false, okLength = false;
    const auto width = header.value(2).toLongLong(&okWidth);
    const auto height = header.value(3).toLongLong(&okHeight);
    const auto length = header.value(4).toLongLong(&okLength);
    if (header.size() != 5 || header.value(1) != "OK" || !okWidth || !okHeight || !okLength
        || length != output.size() - lineEnd - 1)
        throw Error(QStringLiteral("The metafile converter gave a broken answer for %1").arg(path));
    if (width <= 0 || height <= 0 || width > maxPicturePixels || height > maxPicturePixels
        || width * height > maxPicturePixels)
        throw Error(
            QStringLiteral("%1 has an unusable size (%2 x %3)").arg(path).arg(width).arg(height));
    return { output.mid(lineEnd + 1), QSize(int(width), int(height)) };
}

} // namespace

MetafileKind metafileKind(const QByteArray& head)
{
    return metafileKindOf(std::string_view(head.constData(), std::size_t(head.size())));
}

Metafile convertMetafile(const QString& path, std::chrono::milliseconds timeout)
{
    // Only regular files: opening a pipe or a device could block or never end.
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("%1 is not a file").arg(path));
    if (QFile file(path); !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    auto metafile = parseFrame(runHelper(findHelper(), path, timeout), path);
    if (!QSvgRenderer(metafile.svg).isValid())
        throw Error(QStringLiteral("The picture converted from %1 cannot be drawn").arg(path));
    return metafile;
}

QImage renderMetafile(const Metafile& m, QSize size)
{
    if (size.isEmpty() || qint64(size.width()) * size.height() > maxPicturePixels)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QSvgRenderer renderer(m.svg);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// ---------------------------------------------------------------------------------------------
// Rendering by path: a stand-in over convertMetafile, until the helper renders the pixels.

namespace {

QSize shrunkInto(QSize natural, QSize bound)
{
    const double scale = std::min({ 1.0, double(bound.width()) / natural.width(),
        double(bound.height()) / natural.height() });
    const auto up
        = [scale](int length) { return std::max(1, int(std::ceil(length * scale - 1e-6))); };
    return QSize(up(natural.width()), up(natural.height()));
}

} // namespace

RenderedMetafile renderMetafile(
    const QString& path, QSize size, MetafileFit fit, std::chrono::milliseconds timeout)
{
    const Metafile metafile = convertMetafile(path, timeout);
    QSize target = metafile.size;
    if (!size.isEmpty())
        target = fit == MetafileFit::Exact ? size : shrunkInto(metafile.size, size);
    QImage pixels = renderMetafile(metafile, target);
    if (pixels.isNull())
        throw Error(QStringLiteral("Cannot render %1 at %2 x %3")
                        .arg(path)
                        .arg(target.width())
                        .arg(target.height()));
    return { metafile.size, std::move(pixels) };
}

} // namespace forms
