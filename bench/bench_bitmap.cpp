// SPDX-License-Identifier: GPL-2.0-or-later
// The bitmap decoder against Qt's reader, paired in one run, and the bitmaps to measure it on.
#include "app/picture/picture.h"
#include "bench/measure.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTextStream>
#include <QtEndian>
#include <random>

namespace {

constexpr QSize paneBox(449, 385);
constexpr int bitmapWidth = 6000, bitmapHeight = 4000;

void appendLe(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char(value >> (8 * i)));
}

// A bitmap file with a 40-byte info header (BI_RGB, BI_RLE8 or BI_BITFIELDS).
QByteArray bitmapFile(quint16 bits, quint32 compression, const QByteArray& extra,
    const QByteArray& pixels, QSize size = { bitmapWidth, bitmapHeight })
{
    QByteArray info;
    appendLe(info, 40, 4);
    appendLe(info, quint32(size.width()), 4);
    appendLe(info, quint32(size.height()), 4);
    appendLe(info, 1, 2);
    appendLe(info, bits, 2);
    appendLe(info, compression, 4);
    appendLe(info, quint32(pixels.size()), 4);
    appendLe(info, 2835, 4);
    appendLe(info, 2835, 4);
    appendLe(info, 0, 8);
    QByteArray file("BM");
    appendLe(file, quint32(14 + info.size() + extra.size() + pixels.size()), 4);
    appendLe(file, 0, 4);
    appendLe(file, quint32(14 + info.size() + extra.size()), 4);
    return file + info + extra + pixels;
}

// A photo-like picture: gradients with noise, in bands that run-length codes can pack.
QRgb scenePixel(int x, int y, QSize size, std::mt19937& random)
{
    std::uniform_int_distribution<int> noise(-24, 24);
    const auto channel = [&](int base) { return std::clamp(base + noise(random), 0, 255); };
    return qRgb(channel(x * 255 / size.width()), channel(y * 255 / size.height()),
        channel(((x + y) / 16) % 256));
}

// Each pixel of the picture in `bits` bits; 8-bit pixels index a 6x6x6 colour cube.
QByteArray rows(int bits, std::mt19937& random, QSize size = { bitmapWidth, bitmapHeight })
{
    const int width = size.width(), height = size.height();
    const qsizetype stride = (qsizetype(width) * bits + 31) / 32 * 4;
    QByteArray pixels(stride * height, '\0');
    for (int y = 0; y < height; ++y) {
        uchar* row = reinterpret_cast<uchar*>(pixels.data()) + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const QRgb p = scenePixel(x, y, size, random);
            if (bits == 24) {
                row[3LL * x] = uchar(qBlue(p));
                row[3LL * x + 1] = uchar(qGreen(p));
                row[3LL * x + 2] = uchar(qRed(p));
            } else if (bits == 32) { // 10-10-10 in the low 30 bits
                qToLittleEndian<quint32>(
                    quint32(qRed(p)) << 22 | quint32(qGreen(p)) << 12 | quint32(qBlue(p)) << 2,
                    row + 4LL * x);
            } else {
                // Bands of 8 equal pixels, so that runs form.
                const QRgb band = scenePixel(x / 8 * 8, y, size, random);
                row[x] = uchar(qRed(band) / 51 * 36 + qGreen(band) / 51 * 6 + qBlue(band) / 51);
            }
        }
    }
    return pixels;
}

QByteArray rle8(const QByteArray& indices)
{
    QByteArray out;
    const qsizetype stride = qsizetype(bitmapWidth + 3) / 4 * 4;
    for (int y = 0; y < bitmapHeight; ++y) {
        const char* row = indices.constData() + stride * y;
        for (int x = 0; x < bitmapWidth;) {
            int run = 1;
            while (x + run < bitmapWidth && run < 255 && row[x + run] == row[x])
                ++run;
            out.append(char(run)).append(row[x]);
            x += run;
        }
        out.append('\0').append('\0'); // end of line
    }
    out.append('\0').append('\1'); // end of bitmap
    return out;
}

} // namespace

int benchMakeBitmaps(const QStringList& args)
{
    if (args.size() != 1 || !QDir().mkpath(args[0])) {
        QTextStream(stderr) << "usage: lumora-bench make-bitmaps DIR\n";
        return 2;
    }
    const QDir dir(args[0]);
    std::mt19937 random(20261226U);
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        appendLe(palette,
            i < 216 ? quint32(i % 6 * 51 | i / 6 % 6 * 51 << 8 | i / 36 * 51 << 16) : 0, 4);
    QByteArray masks;
    appendLe(masks, 0x3ff00000, 4);
    appendLe(masks, 0x000ffc00, 4);
    appendLe(masks, 0x000003ff, 4);
    const bool saved = writeBenchFile(dir.filePath("rgb24-6000x4000.bmp"),
                           bitmapFile(24, 0, {}, rows(24, random)))
        && writeBenchFile(
            dir.filePath("rle8-6000x4000.bmp"), bitmapFile(8, 1, palette, rle8(rows(8, random))))
        && writeBenchFile(
            dir.filePath("bitfields32-6000x4000.bmp"), bitmapFile(32, 3, masks, rows(32, random)));
    return saved ? 0 : 1;
}

int benchMakeBmp(const QStringList& args)
{
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: lumora-bench make-bmp OUT.bmp\n";
        return 2;
    }
    // 4000x3000 at 24 bits a pixel: 36 MB of pixels.
    constexpr QSize size(4000, 3000);
    std::mt19937 random(20261226U);
    return writeBenchFile(args[0], bitmapFile(24, 0, {}, rows(24, random, size), size)) ? 0 : 1;
}

// `load --against-qt FILE...`: per file, the median of five runs of our decoder and of Qt's
// reader on the same file: the full-size pixels in the screen's 32-bit format, and the pane's
// picture (auto-fit box), which Qt's reader makes by decoding whole, then scaling.
int benchLoadAgainstQt(const QStringList& files)
{
    QTextStream out(stdout);
    out << "file\tours full ms\tQt full ms\tours pane ms\tQt pane ms\n";
    for (const QString& path : files) {
        QSize natural;
        const double oursFull
            = medianMs(5, [&] { natural = forms::Picture::load(path).full().size(); });
        const QSize fitted = natural.scaled(paneBox, Qt::KeepAspectRatio);
        const double oursPane
            = medianMs(5, [&] { (void)forms::Picture::load(path, paneBox).render(fitted); });
        QImageReader::setAllocationLimit(2048);
        const auto qtFull = [&] {
            QImageReader reader(path, "bmp");
            QImage image = reader.read();
            image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
            return image;
        };
        const double qtFullMs = medianMs(5, [&] { (void)qtFull(); });
        const double qtPane = medianMs(5, [&] {
            (void)qtFull().scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        });
        out << path << '\t' << QString::number(oursFull, 'f', 1) << '\t'
            << QString::number(qtFullMs, 'f', 1) << '\t' << QString::number(oursPane, 'f', 1)
            << '\t' << QString::number(qtPane, 'f', 1) << '\n';
        out.flush();
    }
    return 0;
}
