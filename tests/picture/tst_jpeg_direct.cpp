// SPDX-License-Identifier: GPL-2.0-or-later
// The direct JPEG decode gives exactly the pixels of Qt's reader, at every DCT scale, and
// steps aside for what it does not take: CMYK, damaged data.

#include "app/picture/jpeg_direct.h"
#include "app/picture/memory_budget.h"
#include "app/picture/picture.h"
#include "app/picture/pixel_buffer.h"
#include "app/picture/raster_decoder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/support/corpus.h"
#include "tests/support/qt_jpeg.h"

namespace {

const QString fixtures = QStringLiteral(PICTURE_FIXTURES_DIR);
const QString corpus = corpusDir();

QByteArray jpegOf(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The JPEG `jpeg` with an EXIF block that gives its orientation (1 to 8), as a camera writes.
QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08", 14); // big-endian, first IFD at 8
    exif += QByteArray("\0\x01\x01\x12\0\x03\0\0\0\x01", 10); // one entry: orientation, a SHORT
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray(6, '\0'); // padding, and no next IFD
    const qsizetype length = exif.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

// Gradients and shapes, so every DCT coefficient matters.
QImage scene(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    p.fillRect(image.rect(), gradient);
    p.setBrush(Qt::red);
    p.drawEllipse(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2));
    p.end();
    return image.convertToFormat(format);
}

std::optional<QImage> direct(
    QByteArray bytes, int denominator, const forms::MemoryBudget* keeper = nullptr)
{
    if (bytes.isEmpty())
        bytes = " "; // fmemopen takes no empty buffer; one blank is no JPEG either
    std::FILE* stream = ::fmemopen(bytes.data(), std::size_t(bytes.size()), "rb");
    if (!stream)
        return std::nullopt;
    std::optional<QImage> image = forms::decodeJpegDirect(stream, denominator, keeper);
    std::fclose(stream);
    return image;
}

std::optional<QImage> shrunk(QByteArray bytes, int denominator, QSize size)
{
    std::FILE* stream = ::fmemopen(bytes.data(), std::size_t(bytes.size()), "rb");
    if (!stream)
        return std::nullopt;
    std::optional<QImage> image = forms::decodeJpegShrunk(stream, denominator, size);
    std::fclose(stream);
    return image;
}

// The scene with fine noise over it, as a detailed photo has: the hardest case for shrinking.
QImage noisyScene(QSize size)
{
    QImage image = scene(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525U + 1013904223U;
            const int n = int(seed >> 26) - 32;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) - n, 0, 255),
                std::clamp(qBlue(c) + n / 2, 0, 255));
        }
    }
    return image;
}

// A detailed picture whose data runs over several of the pieces the file is read in (128 KB).
QByteArray detailedJpeg()
{
    static const QByteArray bytes = jpegOf(noisyScene(QSize(1600, 1200)));
    return bytes;
}

// `jpeg` with application segments of `count` x 60,000 bytes after its start, which libjpeg
// skips, as a camera's maker notes and previews are.
QByteArray withSkippedSegments(const QByteArray& jpeg, int count)
{
    constexpr int length = 60000;
    QByteArray segment("\xFF\xE2", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += QByteArray(length - 2, 'x');
    return jpeg.left(2) + segment.repeated(count) + jpeg.mid(2);
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            largest = std::max({ largest, std::abs(qRed(p[x]) - qRed(q[x])),
                std::abs(qGreen(p[x]) - qGreen(q[x])), std::abs(qBlue(p[x]) - qBlue(q[x])) });
    }
    return largest;
}

} // namespace

class JpegDirectTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Shrunk as it is decoded, a picture looks as the whole decode shrunk by Qt's smooth
    // scaling (the slideshow's former path) does, to a level of each channel.
    void shrunkAsQtShrinks_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<QSize>("target");
        QTest::newRow("full screen's ratio, 1/2") << QSize(1200, 800) << 2 << QSize(384, 256);
        QTest::newRow("odd sizes, whole scale") << QSize(601, 401) << 1 << QSize(200, 134);
        QTest::newRow("tall and narrow") << QSize(48, 960) << 1 << QSize(5, 100);
        QTest::newRow("one way only") << QSize(640, 480) << 4 << QSize(160, 61);
        QTest::newRow("no shrink") << QSize(320, 240) << 2 << QSize(160, 120);
    }
    void shrunkAsQtShrinks()
    {
        QFETCH(QSize, stored);
        QFETCH(int, denominator);
        QFETCH(QSize, target);
        const QByteArray jpeg = jpegOf(noisyScene(stored));
        const std::optional<QImage> image = shrunk(jpeg, denominator, target);
        QVERIFY(image);
        QCOMPARE(image->size(), target);
        QCOMPARE(image->format(), QImage::Format_RGB32);
        const QImage old = qtJpegPixels(jpeg, denominator)
                               .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
        const int difference = largestDifference(*image, old);
        qInfo("largest difference %d", difference);
        QVERIFY2(difference <= 1, qPrintable(QString::number(difference)));
    }

    // A picture loaded to cover a bound (as the slides prepared ahead are) comes shrunk that
    // way, upright, and looks as the former path made it: Qt's reader at the DCT scale, then
    // Qt's smooth scaling, to a level of each channel (the quarter turn coming before the
    // shrink there, after it here).
    void loadedCoveringAsBefore_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::newRow("as stored") << 1;
        QTest::newRow("turned a quarter") << 6;
    }
    void loadedCoveringAsBefore()
    {
        QFETCH(int, orientation);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Upright 1600 x 1000 either way.
            const QSize stored = orientation == 1 ? QSize(1600, 1000) : QSize(1000, 1600);
            file.write(withOrientation(jpegOf(noisyScene(stored)), orientation));
        }
        const QSize bound(449, 385);
        const forms::Picture picture
            = forms::Picture::load(path, bound, { {}, forms::MemoryBudget::For::Show, true });
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // The 1/2 scale, in the stored orientation.
        reader.setScaledSize(orientation == 1 ? QSize(800, 500) : QSize(500, 800));
        const QImage upright = reader.read();
        QCOMPARE(upright.size(), QSize(800, 500));
        const QSize cover(616, 385);
        QCOMPARE(picture.memoryBytes(), qint64(cover.width()) * cover.height() * 4);
        const QImage old = upright.convertToFormat(QImage::Format_RGB32)
                               .scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage now = picture.render(cover);
        QCOMPARE(now.size(), cover);
        // It came from the decode that shrinks as it goes (never holding the decoded size),
        // not from a whole decode shrunk after.
        forms::RasterFile file(path);
        const std::optional<QImage> direct = file.decodeCovering(QSize(449, 281), bound);
        QVERIFY(direct);
        QCOMPARE(*direct, now);
        const int difference = largestDifference(now, old);
        qInfo("largest difference %d", difference);
        QVERIFY2(difference <= 1, qPrintable(QString::number(difference)));
    }

    void shrinkStepsAside()
    {
        const QByteArray jpeg = jpegOf(noisyScene(QSize(64, 48)));
        QVERIFY(!shrunk(jpeg, 2, QSize(33, 10))); // larger than the decode
        QVERIFY(!shrunk(jpeg, 3, QSize(10, 10))); // no DCT scale
        QVERIFY(!shrunk(jpeg.left(jpeg.size() / 2), 1, QSize(10, 10))); // cut short
    }

    void samePixelsAsQt_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("denominator");
        const QByteArray colour = jpegOf(scene({ 320, 240 }, QImage::Format_RGB32));
        const QByteArray grey = jpegOf(scene({ 320, 240 }, QImage::Format_Grayscale8));
        const QByteArray progressive = jpegOf(scene({ 320, 240 }, QImage::Format_RGB32), true);
        for (const int d : { 1, 2, 4, 8 }) {
            QTest::addRow("colour 1/%d", d) << colour << d;
            QTest::addRow("grey 1/%d", d) << grey << d;
            QTest::addRow("progressive 1/%d", d) << progressive << d;
        }
        // The file is read in pieces: data and skipped segments that run over their ends.
        QVERIFY(detailedJpeg().size() > qsizetype(3) * 128 * 1024);
        QTest::newRow("detailed, over several pieces") << detailedJpeg() << 1;
        QTest::newRow("detailed, over several pieces, 1/8") << detailedJpeg() << 8;
        QTest::newRow("segments skipped over several pieces")
            << withSkippedSegments(colour, 5) << 2;
    }
    void samePixelsAsQt()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, denominator);
        const std::optional<QImage> image = direct(jpeg, denominator);
        QVERIFY(image);
        QCOMPARE(image->format(), QImage::Format_RGB32);
        QCOMPARE(*image, qtJpegPixels(jpeg, denominator));
    }

    // Decoded into pixel memory a budget kept from an earlier picture (every byte written over,
    // never zeroed), a picture is exactly itself; only a full-size decode within the same 2 MB
    // takes that memory.
    void sameOverKeptMemory_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<QSize>("earlier");
        QTest::addColumn<bool>("reused");
        const QSize size(2400, 1800);
        const QByteArray plain = jpegOf(scene(size, QImage::Format_RGB32));
        QTest::newRow("detailed, the same size") << jpegOf(noisyScene(size)) << 1 << size << true;
        QTest::newRow("turned a quarter")
            << jpegOf(scene(size.transposed(), QImage::Format_RGB32)) << 1 << size << true;
        QTest::newRow("a little smaller")
            << jpegOf(scene(QSize(2400, 1780), QImage::Format_RGB32)) << 1 << size << true;
        QTest::newRow("grey") << jpegOf(scene(size, QImage::Format_Grayscale8)) << 1 << size
                              << true;
        QTest::newRow("progressive")
            << jpegOf(scene(size, QImage::Format_RGB32), true) << 1 << size << true;
        QTest::newRow("larger: a fresh buffer")
            << jpegOf(scene(QSize(2400, 2000), QImage::Format_RGB32)) << 1 << size << false;
        QTest::newRow("1/2 of a picture twice the size: a fresh buffer")
            << jpegOf(scene(size * 2, QImage::Format_RGB32)) << 2 << size << false;
        QTest::newRow("smaller than what is kept: a fresh buffer")
            << plain << 1 << QSize(2400, 2400) << false;
    }
    void sameOverKeptMemory()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, denominator);
        QFETCH(QSize, earlier);
        QFETCH(bool, reused);
        const forms::MemoryBudget budget;
        const uchar* memory = nullptr;
        {
            QImage written = forms::reusableImage(
                earlier.width(), earlier.height(), QImage::Format_RGB32, budget);
            written.fill(qRgb(255, 0, 255));
            memory = written.constBits();
        }
        QVERIFY(budget.kept() > 0);
        const std::optional<QImage> image = direct(jpeg, denominator, &budget);
        QVERIFY(image);
        QCOMPARE(image->constBits() == memory, reused);
        QCOMPARE(budget.kept() == 0, reused);
        QCOMPARE(*image, qtJpegPixels(jpeg, denominator));
    }

    // A picture's full-size pixels, made again after the last went, go into the memory its
    // budget kept from them, and are the same.
    void fullSizeAgainInKeptMemory()
    {
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpegOf(noisyScene(QSize(2400, 1800))));
        file.close();
        const forms::MemoryBudget budget;
        const forms::Picture fitted = forms::Picture::load(path, QSize(800, 600), { budget });
        QImage first = fitted.full();
        const uchar* memory = first.constBits();
        const QImage expected = first.copy();
        QCOMPARE(budget.kept(), 0);
        first = QImage();
        QVERIFY(budget.kept() > 0);
        const QImage again = fitted.full();
        QCOMPARE(again.constBits(), memory);
        QCOMPARE(budget.kept(), 0);
        QCOMPARE(again, expected);
    }

    void stepsAside_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QFile cmyk(fixtures + "/jpeg-cmyk-32x32.jpg");
        QVERIFY(cmyk.open(QIODevice::ReadOnly));
        QTest::newRow("CMYK") << cmyk.readAll();
        const QByteArray whole = jpegOf(scene({ 320, 240 }, QImage::Format_RGB32));
        QTest::newRow("cut short") << whole.left(whole.size() / 2);
        QByteArray damaged = whole;
        for (qsizetype i = damaged.size() / 3; i < damaged.size() / 3 + 64; ++i)
            damaged[i] = char(0xFF); // markers where entropy-coded data should be
        QTest::newRow("damaged data") << damaged;
        QTest::newRow("without its end marker") << whole.chopped(2);
        QTest::newRow("detailed, cut short after its first pieces")
            << detailedJpeg().left(detailedJpeg().size() * 3 / 4);
        QTest::newRow("cut short in a skipped segment")
            << withSkippedSegments(whole, 5).left(200000);
        QByteArray late = detailedJpeg();
        for (qsizetype i = late.size() * 4 / 5; i < late.size() * 4 / 5 + 64; ++i)
            late[i] = char(0xFF);
        QTest::newRow("damaged in a later piece") << late;
        QTest::newRow("not a JPEG") << QByteArray("GIF89a and then some");
        QTest::newRow("empty") << QByteArray();
    }
    void stepsAside()
    {
        QFETCH(QByteArray, jpeg);
        QVERIFY(!direct(jpeg, 1));
    }

    // Every EXIF orientation ends upright, as Qt's reader turns it: on pictures made here, and
    // on a camera's files where the corpus is at hand.
    void orientation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray made = jpegOf(scene({ 48, 32 }, QImage::Format_RGB32));
        for (int n = 2; n <= 8; ++n) {
            QTest::addRow("made, orientation %d", n) << withOrientation(made, n);
            QFile file(corpus + QString("/good/jpeg/pillow/hopper_orientation_%1.jpg").arg(n));
            if (file.open(QIODevice::ReadOnly))
                QTest::addRow("corpus, orientation %d", n) << file.readAll();
        }
    }
    void orientation()
    {
        QFETCH(QByteArray, bytes);
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(true);
        const QImageIOHandler::Transformations orientation = reader.transformation();
        const QImage expected = reader.read().convertToFormat(QImage::Format_RGB32);
        const std::optional<QImage> stored = direct(bytes, 1);
        QVERIFY(stored);
        QCOMPARE(forms::orientedImage(*stored, orientation), expected);
    }
};

QTEST_GUILESS_MAIN(JpegDirectTest)
#include "tst_jpeg_direct.moc"
