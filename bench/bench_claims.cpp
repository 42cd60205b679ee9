// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench make-claims DIR rle8|progressive [COUNT]`: a folder of small files that claim
// large pictures, for `browse` and `slideshow` to show that the decodes in flight stay within
// the program's memory budget. rle8: eight (or COUNT) 8-bit RLE bitmaps of about 53 KB that
// claim 14000x14000 pixels (each decode costs nearly 1 GB); progressive: twenty progressive
// JPEGs of 8000x8000 whose coefficient buffers cost about 190 MB each at any scale.
#include "bench/measure.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>
#include <QtEndian>

namespace {

QByteArray rle8Claiming(int side, int paintedRows, int seed)
{
    QByteArray rows;
    for (int row = 0; row < paintedRows; ++row) {
        for (int left = side; left > 0; left -= 255) {
            rows.append(char(std::min(left, 255)));
            rows.append(char((row + seed) % 2));
        }
        rows.append("\0\0", 2); // end of the row
    }
    rows.append("\0\1", 2); // end of the bitmap: the rest stays index 0
    const int offset = 14 + 40 + 2 * 4;
    QByteArray bitmap(offset, '\0');
    char* b = bitmap.data();
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<qint32>(offset + int(rows.size()), b + 2);
    qToLittleEndian<qint32>(offset, b + 10);
    qToLittleEndian<qint32>(40, b + 14);
    qToLittleEndian<qint32>(side, b + 18);
    qToLittleEndian<qint32>(side, b + 22);
    qToLittleEndian<quint16>(1, b + 26);
    qToLittleEndian<quint16>(8, b + 28);
    qToLittleEndian<qint32>(1, b + 30); // BI_RLE8
    qToLittleEndian<qint32>(int(rows.size()), b + 34);
    qToLittleEndian<qint32>(2, b + 46); // colours: black, then white
    b[58] = b[59] = b[60] = char(255);
    return bitmap + rows;
}

} // namespace

int benchMakeClaims(const QStringList& args)
{
    const QString kind = args.value(1);
    const int count = args.size() > 2 ? args[2].toInt() : (kind == "rle8" ? 8 : 20);
    if (args.size() < 2 || args.size() > 3 || (kind != "rle8" && kind != "progressive")
        || count < 1) {
        QTextStream(stderr) << "usage: lumora-bench make-claims DIR rle8|progressive [COUNT]\n";
        return 2;
    }
    const QDir dir(args[0]);
    if (!dir.mkpath("."))
        return 1;
    QImage noise;
    if (kind == "progressive") {
        // Noise in every 32nd row keeps the file above the size a plausible picture of its
        // claim needs (the viewer refuses bombs outright).
        noise = QImage(8000, 8000, QImage::Format_RGB32);
        noise.fill(Qt::gray);
        QRandomGenerator random(1);
        for (int y = 0; y < noise.height(); y += 32) {
            auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = random.generate() | 0xff000000;
        }
    }
    QByteArray jpeg;
    if (kind == "progressive") {
        QBuffer buffer(&jpeg);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(20);
        if (!writer.write(noise))
            return 1;
    }
    for (int i = 0; i < count; ++i) {
        const bool ok = kind == "rle8"
            ? writeBenchFile(
                dir.filePath(QString("claim%1.bmp").arg(i)), rle8Claiming(14000, 480, i))
            : writeBenchFile(dir.filePath(QString("claim%1.jpg").arg(i)), jpeg);
        if (!ok) {
            QTextStream(stderr) << "cannot write into " << args[0] << "\n";
            return 1;
        }
    }
    return 0;
}
