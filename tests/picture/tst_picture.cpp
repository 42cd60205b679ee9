// SPDX-License-Identifier: GPL-2.0-or-later
// Picture loading: every raster format, the traps of Qt's readers on this platform, the format
// told by content, EXIF orientation, decoding for the drawn size, and bad input.

#include "app/forms/error.h"
#include "app/picture/picture.h"
#include "app/picture/raster_decoder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <fcntl.h>
#include <future>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using forms::Picture;

namespace {

// The build passes the directory as a string literal; QStringLiteral needs one at compile time, so
// a path found at run time cannot stand here.
const QString fixtures = QStringLiteral(PICTURE_FIXTURES_DIR);

QString fixture(const QString& name)
{
    return fixtures + QLatin1Char('/') + name;
}

const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0);

// Four flat quadrants: red, green above; blue, yellow below. Shows flips and turns.
QImage quadrants(QSize size)
{
    // The pixels are uninitialised until painted. The four rectangles cover the whole image at odd
    // sizes too, because the right and bottom ones take the remainder: 1601 wide gives 800 and
    // 801.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    p.fillRect(0, 0, w, h, red);
    p.fillRect(w, 0, size.width() - w, h, green);
    p.fillRect(0, h, w, size.height() - h, blue);
    p.fillRect(w, h, size.width() - w, size.height() - h, yellow);
    return image;
}

// The colours at the centres of the four quadrants, for comparison with a tolerance (JPEG).
QList<QColor> quadrantColours(const QImage& image)
{
    // The samples lie at 1/4 and 3/4 of each side, far from the borders between the quadrants,
    // where JPEG compression and scaling mix colours. For 64x48 they are (16,12), (48,12), (16,36)
    // and (48,36).
    const int w = image.width(), h = image.height();
    return { image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4),
        image.pixelColor(w / 4, 3 * h / 4), image.pixelColor(3 * w / 4, 3 * h / 4) };
}

// Compares channel by channel. The pure colours used in these tests differ by 255 in at least one
// channel, so a tolerance below 48 absorbs JPEG losses without taking one colour for another.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48
        && std::abs(a.blue() - b.blue()) < 48;
}

// `expected` goes by position: top left, top right, bottom left, bottom right. It must hold at
// least four colours, since the loop indexes it without asking its size.
bool showsQuadrants(const QImage& image, const QList<QColor>& expected)
{
    const QList<QColor> got = quadrantColours(image);
    for (int i = 0; i < 4; ++i)
        if (!near(got[i], expected[i]))
            return false;
    return true;
}

// Builds fixtures in memory, so tests can patch the bytes before they reach the disk. A failure
// ends the whole run through qFatal: QVERIFY returns without a value and so cannot be used in a
// helper that returns bytes.
QByteArray encode(const QImage& image, const char* format, int quality = 95)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot encode a %s fixture: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// The TIFF structure of an EXIF block holding only the orientation tag, of the TIFF field type
// `type` (1 BYTE, 3 SHORT, 4 LONG, 9 SLONG), in either byte order.
QByteArray exifTiff(quint32 orientation, quint16 type = 3, bool littleEndian = false)
{
    // Writes the low `bytes` bytes of the value in the chosen order: field(0x0112, 2) gives 01 12
    // big-endian and 12 01 little-endian.
    const auto field = [littleEndian](quint32 value, int bytes) {
        QByteArray b(bytes, '\0');
        for (int i = 0; i < bytes; ++i)
            b[littleEndian ? i : bytes - 1 - i] = char(value >> (8 * i));
        return b;
    };
    // An entry's value slot is 4 bytes wide and a shorter value sits at its start, with the
    // padding behind it. Big-endian orientation 6 is thus 00 06 00 00 as a SHORT but 00 00 00 06
    // as a LONG, so a reader that ignores the type gets 0 for the LONG.
    const int valueBytes = type == 1 ? 1 : type == 3 ? 2 : 4;
    // The explicit length is needed because the literal contains a zero byte, at which a plain
    // conversion would stop.
    QByteArray tiff = littleEndian ? QByteArray("II\x2a\0", 4) : QByteArray("MM\0\x2a", 4);
    // Offsets count from the start of this TIFF structure, not of the file holding it, so 8 points
    // just behind the 8-byte header wherever the block is inserted.
    tiff += field(8, 4); // the first IFD
    tiff += field(1, 2); // one entry
    tiff += field(0x0112, 2) + field(type, 2) + field(1, 4);
    tiff += field(orientation, valueBytes) + QByteArray(4 - valueBytes, '\0');
    tiff += field(0, 4); // no next IFD
    return tiff;
}

// An EXIF block inserted right after the JPEG's SOI marker.
QByteArray withExif(const QByteArray& jpeg, const QByteArray& tiff)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    // The segment length counts its own two bytes but not the marker. The 26 bytes of exifTiff and
    // the 6 of the Exif signature give 34, stored big-endian as 00 22. A payload over 65533 bytes
    // would overflow the field.
    const quint16 length = quint16(payload.size() + 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Uses exifTiff's defaults, a big-endian SHORT.
QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation)
{
    return withExif(jpeg, exifTiff(orientation));
}

// A PNG with an eXIf chunk after its header chunk.
QByteArray pngWithExif(const QByteArray& png, const QByteArray& tiff)
{
    // The CRC covers the chunk's type and data but not its length, so these two are joined first
    // and the length is put in front later.
    const QByteArray typeAndData = "eXIf" + tiff;
    quint32 crc = 0xffffffff; // the chunk's CRC-32, as PNG computes it
    for (const char c : typeAndData) {
        // Bitwise CRC: 0 - (crc & 1) is all ones when the bit shifted out is 1 and zero otherwise,
        // so the polynomial is applied only in the first case. The complement of the result is
        // what gets stored.
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    QByteArray chunk(4, '\0');
    // The length counts the data alone, without type and CRC: 26 for a block from exifTiff.
    qToBigEndian<quint32>(quint32(tiff.size()), chunk.data());
    chunk += typeAndData + QByteArray(4, '\0');
    qToBigEndian<quint32>(~crc, chunk.data() + chunk.size() - 4);
    // The first 33 bytes are the 8-byte signature and the header chunk: 4 bytes of length, 4 of
    // type, 13 of data and 4 of CRC. The header chunk must stay first, so the new one goes right
    // behind it.
    return png.left(33) + chunk + png.mid(33);
}

// An icon file with one entry that is the PNG `png` (or `image` encoded as one).
QByteArray pngIcon(const QByteArray& png)
{
    // The header holds a reserved 0, type 1 for an icon, and a count of 1, each in 16 bits
    // little-endian.
    QByteArray file("\0\0\x01\0\x01\0", 6);
    file += QByteArray("\0\0\0\0\x01\0\x20\0", 8); // 256x256 or more, 32 bits
    QByteArray fields(8, '\0');
    qToLittleEndian<quint32>(quint32(png.size()), fields.data());
    // The image data starts at 22, behind the 6-byte header and the single 16-byte directory
    // entry. The entry's size bytes stay 0 whatever the PNG measures, so a 64x48 PNG is described
    // differently by the directory and by its own header.
    qToLittleEndian<quint32>(22, fields.data() + 4);
    return file + fields + png;
}
QByteArray pngIcon(const QImage& image)
{
    return pngIcon(encode(image, "png"));
}

// An icon file with one entry per image, in the given order, made from Qt's one-image icons.
QByteArray iconFile(const QList<QImage>& images)
{
    // Each one-image icon is taken apart into its 16-byte directory entry, found after the 6-byte
    // header, and its image data from byte 22 on. Both lists keep the order of the images, which
    // decides where the largest entry lands.
    QList<QByteArray> entries, data;
    for (const QImage& image : images) {
        const QByteArray single = encode(image, "ico");
        entries << single.mid(6, 16);
        data << single.mid(22);
    }
    QByteArray file("\0\0\x01\0", 4);
    // The count is a 16-bit little-endian field; writing its low byte and a zero is enough for up
    // to 255 images.
    file += char(images.size());
    file += '\0';
    // Image data begins behind all directory entries: with three images at 6 + 16 * 3 = 54, where
    // a one-image icon has 22. Only the offset, in the last 4 bytes of an entry, has to change;
    // the sizes Qt wrote still hold.
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        QByteArray entry = entries[i];
        qToLittleEndian<quint32>(offset, entry.data() + 12);
        file += entry;
        offset += data[i].size();
    }
    for (const QByteArray& d : data)
        file += d;
    return file;
}

QImage flat(QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The patch helpers overwrite bytes in place without a bounds check, so `at` plus the field's
// width must lie within the array. data() detaches first, so other QByteArrays sharing the
// contents keep theirs.
void patch16le(QByteArray& bytes, int at, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes.data() + at);
}

// Takes a signed value because a bitmap's height may be negative, which marks a top-down picture.
void patch32le(QByteArray& bytes, int at, qint32 value)
{
    qToLittleEndian<qint32>(value, bytes.data() + at);
}

// JPEG stores its sizes big-endian, unlike the BMP, ICO and GIF fields patched by the
// little-endian helpers.
void patch16be(QByteArray& bytes, int at, quint16 value)
{
    qToBigEndian<quint16>(value, bytes.data() + at);
}

// An 8-bit RLE bitmap (bottom-up) with a palette of its own and the given pixel data.
QByteArray rle8Bitmap(QSize size, const QList<QRgb>& palette, const QByteArray& data)
{
    // A 14-byte file header and a 40-byte info header, zeroed, so that the fields not patched
    // below read as 0.
    QByteArray bitmap(14 + 40, '\0');
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    // The pixel data follows headers and palette: with two colours it starts at 54 + 8 = 62. The
    // same number goes into the file header as the data offset and, with the data added, as the
    // file size.
    const int pixels = 14 + 40 + 4 * palette.size();
    patch32le(bitmap, 2, pixels + data.size());
    patch32le(bitmap, 10, pixels);
    patch32le(bitmap, 14, 40);
    patch32le(bitmap, 18, size.width());
    patch32le(bitmap, 22, size.height());
    patch16le(bitmap, 26, 1);
    patch16le(bitmap, 28, 8);
    patch32le(bitmap, 30, 1); // BI_RLE8
    patch32le(bitmap, 34, data.size());
    // The colour count has to be written: 0 would stand for a full palette of 256 entries at 8
    // bits a pixel, and the pixel data would then be taken for colours.
    patch32le(bitmap, 46, palette.size());
    for (const QRgb colour : palette) {
        // Palette entries are stored blue, green, red and an unused byte, the reverse of the order
        // in QRgb's name.
        const char entry[4] = { char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour)), 0 };
        bitmap.append(entry, 4);
    }
    return bitmap + data;
}

// The offset of a JPEG's baseline or progressive frame header (SOF0 or SOF2).
int frameHeader(const QByteArray& jpeg)
{
    // Returns the offset of the 0xff byte. From there the height is at +5, the width at +7 and the
    // component list at +10. The search goes over raw bytes, not segments, so no earlier segment
    // may contain the same byte pair.
    for (int i = 2; i + 1 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xff && (uchar(jpeg[i + 1]) == 0xc0 || uchar(jpeg[i + 1]) == 0xc2))
            return i;
    qFatal("no frame header");
}

} // namespace

// Qt Test runs initTestCase first, then for each test its _data slot once, and the test itself
// once per row. The _data slots can therefore use the files made in initTestCase, and files that
// one test writes may be replaced by a later test under the same name.
class TestPicture : public QObject
{
    Q_OBJECT

private:
    // Holds every file the tests write and is deleted, contents included, with the test object.
    QTemporaryDir dir_;
    // Paths of the shared samples, set in initTestCase. Tests that remove or damage a file work on
    // a copy, as later tests still read these.
    QString bmp24_, bmp1_, jpeg_, ico_, bigJpeg_;

    // Opening with WriteOnly truncates, so an existing name is replaced, not appended to. The
    // QFile is closed when the function returns, which flushes the bytes before a caller loads the
    // path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase keeps the other tests from running, so a missing directory or
        // fixture shows up once, with the fixture path, and not as a row of failed loads.
        QVERIFY(dir_.isValid());
        QVERIFY2(QFile::exists(fixture("bmp-pal8-127x64.bmp")), qPrintable(fixtures));
        bmp24_ = write("quadrants-24bit.bmp", encode(quadrants({ 64, 48 }), "bmp"));
        QImage halves(64, 48, QImage::Format_RGB32);
        halves.fill(Qt::black);
        // The temporary painter is gone at the end of the statement, so painting has finished
        // before the image is converted below. ThresholdDither keeps the two halves pure black and
        // white.
        QPainter(&halves).fillRect(32, 0, 32, 48, Qt::white);
        bmp1_ = write("halves-1bit.bmp",
            encode(halves.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), "bmp"));
        jpeg_ = write("quadrants-baseline.jpg", encode(quadrants({ 64, 48 }), "jpeg"));
        ico_ = write("quadrants-32x32.ico", encode(quadrants({ 32, 32 }), "ico"));
        bigJpeg_ = write("quadrants-1600x1200.jpg", encode(quadrants({ 1600, 1200 }), "jpeg"));
    }

    void decodesEachFormat_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("reference"); // a file showing the same pixels
        // Rows with a reference are compared with it pixel by pixel. Rows without one have at
        // least their size checked, and the samples drawn by this test and the TIFF their colours
        // too.
        const QSize bmpsuite(127, 64);
        QTest::newRow("BMP: 24-bit") << bmp24_ << QSize(64, 48) << QString();
        QTest::newRow("BMP: 1-bit") << bmp1_ << QSize(64, 48) << QString();
        QTest::newRow("BMP: 8-bit") << fixture("bmp-pal8-127x64.bmp") << bmpsuite << QString();
        QTest::newRow("BMP: 8-bit RLE")
            << fixture("bmp-rle8-127x64.bmp") << bmpsuite << fixture("bmp-pal8-127x64.bmp");
        QTest::newRow("BMP: 4-bit RLE")
            << fixture("bmp-rle4-127x64.bmp") << bmpsuite << fixture("bmp-pal4-127x64.bmp");
        QTest::newRow("BMP: top-down")
            << fixture("bmp-topdown-127x64.bmp") << bmpsuite << fixture("bmp-pal8-127x64.bmp");
        QTest::newRow("GIF: animated, first frame")
            << fixture("gif-animated-100x50.gif") << QSize(100, 50) << QString();
        QTest::newRow("JPEG: baseline") << jpeg_ << QSize(64, 48) << QString();
        QTest::newRow("JPEG: progressive")
            << fixture("jpeg-progressive-32x32.jpg") << QSize(32, 32) << QString();
        QTest::newRow("JPEG: grey") << fixture("jpeg-grey-32x32.jpg") << QSize(32, 32) << QString();
        QTest::newRow("JPEG: CMYK") << fixture("jpeg-cmyk-32x32.jpg") << QSize(32, 32) << QString();
        QTest::newRow("ICO: one entry") << ico_ << QSize(32, 32) << QString();
        QTest::newRow("CUR") << fixture("cur-32x32.cur") << QSize(32, 32) << QString();
        // Dropping the 14-byte file header leaves a bitmap that starts with its info header, the
        // form that must still decode to the pixels of the complete file.
        QTest::newRow("DIB: no file header")
            << write("clip.dib", readAll(bmp24_).mid(14)) << QSize(64, 48) << bmp24_;
        // The icon's directory says 256 or more while the PNG inside is 64x48, so the expected
        // size can only come from the PNG.
        QTest::newRow("ICO: a PNG entry")
            << write("png-entry.ico", pngIcon(quadrants({ 64, 48 }))) << QSize(64, 48) << bmp24_;
        QTest::newRow("PNG") << write("quadrants.png", encode(quadrants({ 64, 48 }), "png"))
                             << QSize(64, 48) << bmp24_;
        QTest::newRow("PNG: 16 bits a channel") << write("quadrants-16bit.png",
            encode(quadrants({ 64, 48 }).convertToFormat(QImage::Format_RGBA64), "png"))
                                                << QSize(64, 48) << bmp24_;
        QTest::newRow("WebP: lossless")
            << write("quadrants.webp", encode(quadrants({ 64, 48 }), "webp", 100)) << QSize(64, 48)
            << bmp24_;
        QTest::newRow("TIFF: the first of two pages")
            << fixture("tiff-2pages-16x8.tif") << QSize(16, 8) << QString();
    }

    void decodesEachFormat()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QString, reference);
        // Without a bound the picture is decoded whole, so full() can be compared exactly.
        const Picture picture = Picture::load(path);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), size);
        const QImage full = picture.full();
        QCOMPARE(full.size(), size);
        if (path == bmp24_ || path == jpeg_ || path == ico_)
            QVERIFY(showsQuadrants(full, { red, green, blue, yellow }));
        // Red left and blue right are the colours expected of the first page, so a reader that
        // chose the wrong page would be noticed.
        if (path.endsWith(".tif"))
            QVERIFY(showsQuadrants(full, { red, blue, red, blue }));
        if (path == bmp1_)
            QVERIFY(showsQuadrants(full, { Qt::black, Qt::white, Qt::black, Qt::white }));
        // Both sides are brought to one format first: QImage's comparison treats images of
        // different formats, such as palette indices and 32-bit pixels, as unequal even when they
        // show the same colours.
        if (!reference.isEmpty())
            QCOMPARE(full.convertToFormat(QImage::Format_ARGB32),
                Picture::load(reference).full().convertToFormat(QImage::Format_ARGB32));
        // Drawn at another size, stretched; a top-down bitmap's scaled size once went wrong.
        const QSize other(size.width() / 2 + 1, size.height() / 3 + 1);
        QCOMPARE(Picture::load(path, other).render(other).size(), other);
        QCOMPARE(picture.render(size * 2).size(), size * 2);
    }

    void formatComesFromTheContent_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::newRow("bitmap named .dib") << fixture("bmp-pal8-127x64.bmp") << "bitmap.dib";
        QTest::newRow("RLE bitmap named .rle") << fixture("bmp-rle8-127x64.bmp") << "bitmap.rle";
        QTest::newRow("JPEG named .bmp") << jpeg_ << "photo.bmp";
        QTest::newRow("GIF named .ico") << fixture("gif-animated-100x50.gif") << "anim.ico";
        QTest::newRow("icon named .jpg") << ico_ << "icon.jpg";
        QTest::newRow("PNG named .bmp")
            << write("quadrants.png", encode(quadrants({ 64, 48 }), "png")) << "picture.bmp";
        QTest::newRow("cursor named .gif") << fixture("cur-32x32.cur") << "cursor.gif";
        QTest::newRow("JPEG without a suffix") << jpeg_ << "photo";
    }

    void formatComesFromTheContent()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        // The same bytes are loaded under a misleading name and under their own; equal pixels show
        // that the suffix did not choose the decoder.
        const QString path = write(name, readAll(source));
        QCOMPARE(Picture::load(path).full(), Picture::load(source).full());
    }

    void refusesWhatIsNotAPicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("text named .bmp") << write("notes.bmp", "These are not pixels.\n");
        QTest::newRow("empty file named .jpg") << write("empty.jpg", {});
        QTest::newRow("SVG named .png")
            << write("picture.png", "<svg xmlns='http://www.w3.org/2000/svg'/>");
        // Without the file header the bits-per-pixel field is at byte 14 (28 in the complete
        // file). The bytes are a copy, so the shared bitmap on disk stays intact.
        QTest::newRow("header-less DIB of 3 bits a pixel") << write("clip.dib", [this] {
            QByteArray dib = readAll(bmp24_).mid(14);
            dib[14] = 3;
            return dib;
        }());
        QTest::newRow("icon file with no entries")
            << write("none.ico", QByteArray("\0\0\1\0\0\0", 6));
        QTest::newRow("missing file") << dir_.filePath("missing.jpg");
        // A path that exists but is no file has to end in the same kind of error as a missing one.
        QTest::newRow("folder") << dir_.path();
    }

    void refusesWhatIsNotAPicture()
    {
        QFETCH(QString, path);
        try {
            // Reaching the QFAIL means that load returned instead of throwing. Any exception other
            // than forms::Error is not caught here and fails the test as well.
            Picture::load(path, { 449, 385 });
            QFAIL("loaded");
        } catch (const forms::Error& error) {
            // The message must name the file, since that is how a user with many pictures can tell
            // which one failed.
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
    }

    // Opening a FIFO for reading waits for a writer: one named like a picture is refused at
    // once instead.
    void refusesAFifoAtOnce_data()
    {
        // One suffix of a raster format and one of a metafile, so that neither way of loading may
        // open the pipe and wait.
        QTest::addColumn<QString>("name");
        QTest::newRow("named .jpg") << "pipe.jpg";
        QTest::newRow("named .emf") << "pipe.emf";
    }

    void refusesAFifoAtOnce()
    {
        QFETCH(QString, name);
        const QByteArray path = QFile::encodeName(dir_.filePath(name));
        QCOMPARE(mkfifo(path.constData(), 0600), 0);
        // The load runs on its own thread so the test can give up waiting. Its outcome comes back
        // as text, because the Qt Test macros belong on the test's thread.
        auto load = std::async(std::launch::async, [name = dir_.filePath(name)] {
            try {
                Picture::load(name, { 449, 385 });
                return QStringLiteral("loaded");
            } catch (const forms::Error& error) {
                return error.message();
            }
        });
        // The destructor of a future from std::async waits for its thread, so simply failing here
        // would hang for good. Opening the write end first releases a reader blocked in open.
        if (load.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            ::close(::open(path.constData(), O_WRONLY | O_NONBLOCK)); // lets the open go on
            QFAIL("the load waited for a writer");
        }
        const QString message = load.get();
        QVERIFY2(message.contains(dir_.filePath(name)) && message.contains("not a regular file"),
            qPrintable(message));
    }

    void iconShowsItsLargestEntry_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        // The largest entry stands last, in the middle and first in the three rows, so picking by
        // position cannot pass them all. An invalid QColor means the colour is not checked.
        QTest::newRow("16, 32, 48: the last")
            << fixture("ico-16-32-48-smallest-first.ico") << QSize(48, 48) << QColor();
        QTest::newRow("16, 64, 32: the middle one") << write("three.ico",
            iconFile({ flat({ 16, 16 }, red), flat({ 64, 64 }, green), flat({ 32, 32 }, blue) }))
                                                    << QSize(64, 64) << green;
        QTest::newRow("48 first, then 24")
            << write("two.ico", iconFile({ flat({ 48, 48 }, blue), flat({ 24, 24 }, red) }))
            << QSize(48, 48) << blue;
    }

    void iconShowsItsLargestEntry()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        const Picture picture = Picture::load(path, { 449, 385 });
        // size() must already report the largest entry, before full() is asked for its pixels.
        QCOMPARE(picture.size(), size);
        const QImage full = picture.full();
        QCOMPARE(full.size(), size);
        if (colour.isValid())
            QCOMPARE(full.pixelColor(size.width() / 2, size.height() / 2), colour);
    }

    // Qt's default allocation limit (128 MB) refuses a 48-megapixel JPEG, counting 4 bytes a
    // pixel even for grey ones. A grey picture keeps this test's own memory at 48 MB.
    void loadsA48MegapixelPhoto()
    {
        // At 4 bytes a pixel, 8000x6000 counts as 192,000,000 bytes, about 183 MB and so above the
        // default limit, though the grey image itself needs a quarter of that.
        QImage grey(8000, 6000, QImage::Format_Grayscale8);
        // Fills a vertical gradient from 0 to 254, row by row through scanLine, as a QImage may
        // pad its rows.
        for (int y = 0; y < grey.height(); ++y)
            memset(grey.scanLine(y), y * 255 / grey.height(), grey.width());
        const QString path = write("grey-48mp.jpg", encode(grey, "jpeg", 50));
        // Frees the 48 MB source before loading, so that it is not held together with the decoded
        // picture.
        grey = QImage();
        const Picture picture = Picture::load(path);
        QCOMPARE(picture.size(), QSize(8000, 6000));
        QCOMPARE(picture.full().size(), QSize(8000, 6000));
        // A bound affects how much is decoded, never the reported size, which stays that of the
        // stored picture.
        QCOMPARE(Picture::load(path, { 449, 385 }).size(), QSize(8000, 6000));
    }

    void refusesHugeClaims_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Width is at byte 18 and height at byte 22 of a bitmap. Only the claim grows; the data
        // stays that of 64x48.
        QByteArray bmp = readAll(bmp24_);
        patch32le(bmp, 18, 60000);
        patch32le(bmp, 22, 60000);
        QTest::newRow("BMP") << bmp;
        // The row above keeps its own bytes, as patching detaches the shared array. A negative
        // height means top-down, and the error must still give the size without a sign.
        patch32le(bmp, 22, -60000);
        QTest::newRow("BMP: top-down") << bmp;

        QByteArray gif = readAll(fixture("gif-animated-100x50.gif"));
        // A GIF's overall width and height are at bytes 6 and 8, right behind the signature.
        patch16le(gif, 6, 60000);
        patch16le(gif, 8, 60000);
        QTest::newRow("GIF") << gif;

        QByteArray jpeg = readAll(jpeg_);
        const int sof = frameHeader(jpeg);
        patch16be(jpeg, sof + 5, 60000);
        patch16be(jpeg, sof + 7, 60000);
        QTest::newRow("JPEG") << jpeg;

        // A directory size of 0 means "see the bitmap header", which Qt's reader then believes.
        QByteArray ico = readAll(ico_);
        // Bytes 6 and 7 are the first entry's width and height. The bitmap header at 22 then gives
        // the size, with its height doubled because it counts the colour rows and the mask rows:
        // 120000 stands for 60000.
        ico[6] = 0;
        ico[7] = 0;
        patch32le(ico, 22 + 4, 60000);
        patch32le(ico, 22 + 8, 120000);
        QTest::newRow("ICO") << ico;

        QByteArray png = encode(quadrants({ 64, 48 }), "png");
        // The width is at byte 16: 8 bytes of signature, 4 of chunk length and 4 of chunk type
        // come first. The height follows at 20.
        qToBigEndian<quint32>(60000, png.data() + 16);
        qToBigEndian<quint32>(60000, png.data() + 20);
        QTest::newRow("PNG") << png;
        QTest::newRow("ICO: a PNG entry") << pngIcon(png);

        // The two-page TIFF's first page, its width and height tags (SHORT or LONG) patched.
        QByteArray tiff = readAll(fixture("tiff-2pages-16x8.tif"));
        // Bytes 4 to 7 of a TIFF give the offset of its first directory. That starts with a 16-bit
        // entry count, followed by entries of 12 bytes with the tag at 0 and the value at 8.
        const qint64 ifd = qFromLittleEndian<quint32>(tiff.constData() + 4);
        for (int i = 0; i < qFromLittleEndian<quint16>(tiff.constData() + ifd); ++i) {
            char* entry = tiff.data() + ifd + 2 + 12LL * i;
            const quint16 tag = qFromLittleEndian<quint16>(entry);
            // Tags 256 and 257 are width and height. Writing 16 bits serves both types: a
            // little-endian LONG has its low half first, and its high half is already 0 for a page
            // of 16x8.
            if (tag == 256 || tag == 257)
                qToLittleEndian<quint16>(60000, entry + 8);
        }
        QTest::newRow("TIFF") << tiff;
    }

    void refusesHugeClaims()
    {
        QFETCH(QByteArray, bytes);
        const QString path = write(QStringLiteral("huge-%1").arg(QTest::currentDataTag()), bytes);
        // Both ways of loading are tried, so that asking for a small decode does not get round the
        // limit on the picture's own size.
        for (const QSize bound : { QSize(), QSize(449, 385) }) {
            try {
                Picture::load(path, bound);
                QFAIL("loaded");
            } catch (const forms::Error& error) {
                // Looking for the claimed size in the message proves that the file was refused for
                // it, and not because its short data failed to decode.
                QVERIFY2(error.message().contains("60000x60000"), qPrintable(error.message()));
            }
        }
    }

    // Small files that claim huge pictures whose decoding would hold more than the bound:
    // what the decoder keeps counts, not only the pixels drawn. (Each is refused before the
    // decoder allocates anything; its data need not decode.)
    void refusesCostlyDecodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Turns a small JPEG into one that claims 16384x16384, which is 268,435,456 pixels. The
        // patches at the frame header come first, because the insertions that follow would shift
        // its offset.
        const auto huge = [](QByteArray jpeg, bool oneComponentFirst) {
            const int sof = frameHeader(jpeg);
            patch16be(jpeg, sof + 5, 16384);
            patch16be(jpeg, sof + 7, 16384);
            // Three components at full resolution with 2 bytes a coefficient make 1536 MB. With
            // colour at half width and height it would be 768 MB, below the 1024 MB limit, and the
            // row would not test it.
            for (int c = 0; c < 3; ++c)
                jpeg[sof + 10 + 3 * c + 1] = 0x11; // no subsampling
            if (oneComponentFirst) { // its first scan holds the first component alone
                // The new scan header has length 8: 2 for the length itself, 1 for the count, 2
                // for the component and 3 for the closing parameters. Bytes 5 and 6 of the old
                // header are its first component, and its parameters start at byte 11 after three
                // components. A scan without all components makes libjpeg keep the coefficients
                // even for a sequential file.
                const qsizetype sos = jpeg.indexOf("\xff\xda");
                jpeg = jpeg.left(sos) + QByteArray("\xff\xda\0\x08\x01", 5) + jpeg.mid(sos + 5, 2)
                    + jpeg.mid(sos + 11);
            }
            // Padded with comments past the size below which so many pixels are a bomb.
            QByteArray comment("\xff\xfe\xff\xff", 4);
            comment += QByteArray(0xffff - 2, ' ');
            return jpeg.left(2) + comment + comment + jpeg.mid(2);
        };
        // Written out here because encode() has no switch for progressive output.
        QImageWriter writer;
        QByteArray progressive;
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        writer.setDevice(&buffer);
        writer.setFormat("jpeg");
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(quadrants({ 64, 48 })));
        // libjpeg keeps the whole picture's coefficients: 1.5 GB at 1/8 scale.
        QTest::newRow("progressive JPEG") << huge(progressive, false);
        QTest::newRow("sequential JPEG, one component a scan") << huge(readAll(jpeg_), true);
        // Qt decodes the whole picture, to palette indices; scaling it makes a 32-bit copy.
        QTest::newRow("RLE8 bitmap")
            << rle8Bitmap({ 16384, 16384 }, { qRgb(0, 0, 0), qRgb(255, 255, 255) },
                   QByteArray(70000, '\0') + QByteArray("\0\x01", 2));
    }

    void refusesCostlyDecodes()
    {
        QFETCH(QByteArray, bytes);
        const QString path = write(QStringLiteral("costly-%1").arg(QTest::currentDataTag()), bytes);
        try {
            Picture::load(path, { 449, 385 });
            QFAIL("loaded");
        } catch (const forms::Error& error) {
            // The wording pins down the reason: the refusal must come from the memory estimate,
            // not from the pixel count or from broken data.
            QVERIFY2(error.message().contains("MB, more than the 1024 MB limit"),
                qPrintable(error.message()));
        }
    }

    void appliesExifOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QColor>>("colours"); // quadrants as shown
        // The stored picture is always 1600x800 with red, green above blue, yellow. Orientations
        // 5, 6 and 8 exchange the sides, so those rows expect 800x1600.
        const QSize wide(1600, 800), tall(800, 1600);
        QTest::newRow("1: upright") << 1 << wide << QList<QColor> { red, green, blue, yellow };
        QTest::newRow("2: mirrored") << 2 << wide << QList<QColor> { green, red, yellow, blue };
        QTest::newRow("3: upside down") << 3 << wide << QList<QColor> { yellow, blue, green, red };
        // Turned clockwise, the left column read from the bottom becomes the top row: blue, red.
        // The right column becomes the bottom row: yellow, green.
        QTest::newRow("6: turned clockwise")
            << 6 << tall << QList<QColor> { blue, red, yellow, green };
        QTest::newRow("8: turned anticlockwise")
            << 8 << tall << QList<QColor> { green, yellow, red, blue };
        QTest::newRow("5: transposed") << 5 << tall << QList<QColor> { red, blue, green, yellow };
    }

    void appliesExifOrientation()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QList<QColor>, colours);
        const QString path = write(QStringLiteral("orientation-%1.jpg").arg(orientation),
            withOrientation(encode(quadrants({ 1600, 800 }), "jpeg"), quint16(orientation)));
        // Decoded small for the auto-fit box, then whole.
        const Picture picture = Picture::load(path, { 449, 385 });
        QCOMPARE(picture.size(), size);
        // The fitted size is worked out from the size as shown: 1600x800 gives 449x224 and
        // 800x1600 gives 192x385. Both render and full must apply the orientation, and exactly
        // once, or the colours land in the wrong corners.
        const QSize fitted = size.scaled(449, 385, Qt::KeepAspectRatio);
        QVERIFY(showsQuadrants(picture.render(fitted), colours));
        const QImage full = picture.full();
        QCOMPARE(full.size(), size);
        QVERIFY(showsQuadrants(full, colours));
    }

    // An orientation stored as any integer type, in either byte order, in a JPEG decoded directly
    // or by Qt's reader (a size libjpeg's scales do not divide), and in a PNG.
    void orientationOfEveryIntegerType_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSize>("size"); // stored
        // 1600x800 divides evenly by 2, 4 and 8; 1601x801 does not, which sends the JPEG through
        // Qt's reader.
        const QSize direct(1600, 800), byQt(1601, 801);
        const QByteArray jpeg = encode(quadrants(direct), "jpeg");
        QTest::newRow("JPEG, SHORT, big-endian")
            << withExif(jpeg, exifTiff(6, 3)) << "jpg" << direct;
        QTest::newRow("JPEG, LONG, big-endian")
            << withExif(jpeg, exifTiff(6, 4)) << "jpg" << direct;
        QTest::newRow("JPEG, SLONG, big-endian")
            << withExif(jpeg, exifTiff(6, 9)) << "jpg" << direct;
        QTest::newRow("JPEG, LONG, little-endian")
            << withExif(jpeg, exifTiff(6, 4, true)) << "jpg" << direct;
        QTest::newRow("JPEG, SHORT, little-endian")
            << withExif(jpeg, exifTiff(6, 3, true)) << "jpg" << direct;
        // A single byte reads the same in either order, so one row is enough for this type.
        QTest::newRow("JPEG, BYTE") << withExif(jpeg, exifTiff(6, 1)) << "jpg" << direct;
        const QByteArray odd = encode(quadrants(byQt), "jpeg");
        QTest::newRow("JPEG by Qt's reader, LONG")
            << withExif(odd, exifTiff(6, 4)) << "jpg" << byQt;
        QTest::newRow("JPEG by Qt's reader, SHORT")
            << withExif(odd, exifTiff(6, 3, true)) << "jpg" << byQt;
        const QByteArray png = encode(quadrants({ 160, 80 }), "png");
        QTest::newRow("PNG eXIf, LONG")
            << pngWithExif(png, exifTiff(6, 4)) << "png" << QSize(160, 80);
    }

    void orientationOfEveryIntegerType()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        QFETCH(QSize, size);
        const QString path = write("turned." + suffix, bytes);
        // Every row stores orientation 6, so all of them expect the same clockwise turn and
        // exchanged sides, however the number was written.
        const QList<QColor> clockwise { blue, red, yellow, green };
        const Picture picture = Picture::load(path, { 449, 385 });
        QCOMPARE(picture.size(), size.transposed());
        QVERIFY(showsQuadrants(
            picture.render(size.transposed().scaled(449, 385, Qt::KeepAspectRatio)), clockwise));
        const QImage full = picture.full();
        QCOMPARE(full.size(), size.transposed());
        QVERIFY(showsQuadrants(full, clockwise));
    }

    void decodeSizeCoversTheNeed_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("transposed");
        QTest::addColumn<bool>("scalable");
        QTest::addColumn<QSize>("need");
        QTest::addColumn<QSize>("decoded");
        // The scales give 3000x2000 at 1/2, 1500x1000 at 1/4 and 750x500 at 1/8. The smallest one
        // that covers the need in both directions is expected, and the whole picture when none
        // does.
        const QSize photo(6000, 4000);
        QTest::newRow("auto-fit box: 1/8")
            << photo << false << true << QSize(449, 300) << QSize(750, 500);
        QTest::newRow("full screen: 1/2")
            << photo << false << true << QSize(1620, 1080) << QSize(3000, 2000);
        QTest::newRow("one pixel over 1/8: 1/4")
            << photo << false << true << QSize(751, 1) << QSize(1500, 1000);
        QTest::newRow("height decides")
            << photo << false << true << QSize(10, 1001) << QSize(3000, 2000);
        QTest::newRow("more than 1/2: whole") << photo << false << true << QSize(3001, 10) << photo;
        QTest::newRow("no need: whole") << photo << false << true << QSize() << photo;
        // The need is given as shown and the result as stored: 500x750 becomes 750x500, which 1/8
        // meets exactly. Compared without exchanging the sides, the height of 750 would have asked
        // for 1/4.
        QTest::newRow("turned: need is upright")
            << photo << true << true << QSize(500, 750) << QSize(750, 500);
        // 6001 / 8 and 4003 / 8 are 750.125 and 500.375, which become 750 and 500.
        QTest::newRow("sizes that do not divide round down")
            << QSize(6001, 4003) << false << true << QSize(449, 300) << QSize(750, 500);
        QTest::newRow("not a JPEG: whole") << photo << false << false << QSize(449, 300) << photo;
    }

    void decodeSizeCoversTheNeed()
    {
        QFETCH(QSize, stored);
        QFETCH(bool, transposed);
        QFETCH(bool, scalable);
        QFETCH(QSize, need);
        QFETCH(QSize, decoded);
        // Only the three fields that matter here are filled in, so the choice of scale is tested
        // without any file or decoder.
        forms::RasterInfo info;
        info.stored = stored;
        info.transposed = transposed;
        info.scalable = scalable;
        QCOMPARE(forms::decodeSizeFor(info, need), decoded);
    }

    void decodesLargePicturesForTheDrawnSize()
    {
        // 1600x1200 fitted into 449x385 is 449x337: 1/4 scale (400x300) falls short, so 1/2.
        forms::RasterFile file(bigJpeg_);
        // Asks RasterFile directly, since Picture reports the stored size and so hides at what
        // scale it decoded.
        QCOMPARE(file.decode({ 449, 337 }).size(), QSize(800, 600));

        const Picture picture = Picture::load(bigJpeg_, { 449, 385 });
        QCOMPARE(picture.size(), QSize(1600, 1200));
        const QList<QColor> upright { red, green, blue, yellow };
        // The targets are smaller than the 800x600 decoded, larger than it, and of another aspect
        // ratio, where the picture is stretched and its quadrants still meet in the middle.
        for (const QSize target : { QSize(449, 337), QSize(1200, 900), QSize(449, 385) }) {
            const QImage pixels = picture.render(target);
            QCOMPARE(pixels.size(), target);
            QVERIFY(showsQuadrants(pixels, upright));
        }
        const QImage full = picture.full();
        QCOMPARE(full.size(), QSize(1600, 1200));
        QVERIFY(showsQuadrants(full, upright));
    }

    void keepsWhatIsDecodedWhenTheFileGoesAway_data()
    {
        QTest::addColumn<QByteArray>("replacement");
        // An empty replacement means that the file is removed and nothing takes its place.
        QTest::newRow("deleted") << QByteArray();
        QTest::newRow("replaced by another picture") << encode(flat({ 1000, 1000 }, red), "jpeg");
        QTest::newRow("replaced by text") << QByteArray("no longer a picture");
    }

    void keepsWhatIsDecodedWhenTheFileGoesAway()
    {
        QFETCH(QByteArray, replacement);
        // A copy under its own name, because this test deletes the file and other tests need the
        // original.
        const QString path = write("going.jpg", readAll(bigJpeg_));
        const Picture picture = Picture::load(path, { 449, 385 });
        QVERIFY(QFile::remove(path));
        if (!replacement.isEmpty())
            write("going.jpg", replacement);
        // With the bound, 800x600 was decoded, so both this size and the full one would call for a
        // new decode. With the original gone the picture must scale up what it holds, still at the
        // size it reported on loading.
        const QImage large = picture.render({ 1200, 900 });
        QCOMPARE(large.size(), QSize(1200, 900));
        const QImage full = picture.full();
        QCOMPARE(full.size(), QSize(1600, 1200));
        // The four colours prove that the new file's pixels were not taken: the replacement JPEG
        // is red all over.
        QVERIFY(showsQuadrants(full, { red, green, blue, yellow }));
    }

    // A picture never changes once loaded: rendering keeps nothing in it, so copies in two
    // controls never evict each other, and any thread may render it.
    void rendersWithoutChangingThePicture()
    {
        const Picture first = Picture::load(bigJpeg_, { 449, 385 }); // decoded at 800x600
        const Picture second = first; // NOLINT(performance-unnecessary-copy-initialization)
        // sameAs holds between copies of one loaded picture, but not for a second load of the same
        // path.
        QVERIFY(second.sameAs(first));
        QVERIFY(!Picture::load(bigJpeg_).sameAs(first));

        // The counter also includes what earlier tests decoded, so only differences from this
        // value mean anything.
        const quint64 loaded = forms::decodeCount();
        QCOMPARE(first.render({ 800, 600 }).size(), QSize(800, 600));
        QCOMPARE(second.render({ 449, 337 }).size(), QSize(449, 337));
        QCOMPARE(forms::decodeCount(), loaded); // what was decoded covers both

        // Larger than what was decoded: decoded afresh for each render, the picture as it was.
        const QImage full = second.full();
        QCOMPARE(full.size(), QSize(1600, 1200));
        QCOMPARE(forms::decodeCount(), loaded + 1);
        // Asking for the same size again costs another decode although the result is equal, which
        // shows that nothing was stored in the picture by the first request.
        QCOMPARE(first.full(), full);
        QCOMPARE(forms::decodeCount(), loaded + 2);

        // Each worker captures its own copy of the picture. The three sizes mix renders that need
        // a new decode with one that does not, all at the same time.
        std::vector<std::future<QImage>> workers;
        for (const QSize size : { QSize(1600, 1200), QSize(300, 200), QSize(1200, 900) })
            workers.push_back(
                std::async(std::launch::async, [first, size] { return first.render(size); }));
        // The results must match those rendered on one thread, pixel for pixel; get() waits for
        // its worker.
        QCOMPARE(workers[0].get(), full);
        QCOMPARE(workers[1].get(), first.render({ 300, 200 }));
        QCOMPARE(workers[2].get(), first.render({ 1200, 900 }));
    }

    // A metafile is rendered at the drawn bound when it loads, and afresh at a larger size
    // later; when the file has gone, what it rendered is scaled.
    void rendersMetafilesAtTheSizeDrawn()
    {
        const QString path = write("disc.wmf", readAll(fixture("metafile/placeable.wmf")));
        const Picture picture = Picture::load(path, { 50, 50 });
        // The size is the metafile's own, independent of the bound of 50x50 it was rendered at.
        QCOMPARE(picture.size(), QSize(109, 109));
        // Expects a pure white corner and a clearly red centre. The margin of 60 leaves room for
        // differences in shade between a fresh rendering and a scaled one.
        const auto discInTheMiddle = [](const QImage& image) {
            const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
            return image.pixel(0, 0) == qRgb(255, 255, 255) && centre.red() > centre.green() + 60
                && centre.red() > centre.blue() + 60;
        };
        const quint64 loaded = forms::decodeCount();
        // The size equals the bound given to load, so what was rendered then is used and the
        // counter stays put.
        QVERIFY(discInTheMiddle(picture.render({ 50, 50 })));
        QCOMPARE(forms::decodeCount(), loaded);
        const QImage larger = picture.render({ 300, 120 });
        QCOMPARE(larger.size(), QSize(300, 120));
        QVERIFY(discInTheMiddle(larger));
        QCOMPARE(forms::decodeCount(), loaded + 1);

        QVERIFY(QFile::remove(path));
        // The same request as before the removal, now met by stretching the pixels from loading,
        // so it must return the same size without an error.
        const QImage scaled = picture.render({ 300, 120 });
        QCOMPARE(scaled.size(), QSize(300, 120));
        QVERIFY(discInTheMiddle(scaled));
    }

    void wrapsPixelsInMemory()
    {
        const QImage banner = quadrants({ 300, 200 });
        const Picture picture = Picture::fromImage(banner);
        QCOMPARE(picture.size(), QSize(300, 200));
        QCOMPARE(picture.full(), banner);
        QCOMPARE(picture.render({ 150, 100 }).size(), QSize(150, 100));
        // Shrinks one side while enlarging the other, from pixels that have no file behind them.
        QCOMPARE(picture.render({ 600, 50 }).size(), QSize(600, 50));
        QVERIFY(Picture::fromImage(QImage()).isNull());
    }

    void emptyPictureHasNothing()
    {
        // A default-constructed picture answers each call with something empty or null and does
        // not throw, so callers may render it without asking first.
        const Picture none;
        QVERIFY(none.isNull());
        QVERIFY(none.size().isEmpty());
        QVERIFY(none.render({ 10, 10 }).isNull());
        QVERIFY(none.full().isNull());
    }

    // What a damaged bitmap does not hold is drawn as palette index 0, or black, never as the
    // memory the decoder left unwritten; an index past the palette is black, never read from
    // past the colour table. (Valgrind shows the reads these would make.)
    void damagedBitmapsDrawOnlyWhatIsDefined_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QRgb>>("rows"); // the picture's pixels, row by row from the top
        // Two white pixels start the top row; the two left out take index 0, blue. The whole
        // bottom row uses index 5 of a palette of two and so is black. Rows are listed from the
        // top although the file stores the bottom one first.
        const QRgb blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
        // Bottom row: a run of index 5 past the two colours; top row: two white pixels, then
        // the end of the bitmap, which leaves the rest unwritten.
        QTest::newRow("RLE8: indices past the palette, pixels left out")
            << rle8Bitmap({ 4, 2 }, { blue, white }, QByteArray("\x04\x05\0\0\x02\x01\0\x01", 8))
            << QList<QRgb> { white, white, blue, blue, black, black, black, black };
        QByteArray cut = readAll(bmp24_);
        // A row is 64 * 3 = 192 bytes, a multiple of 4 and so without padding. Cutting 47 rows off
        // the end leaves the first one stored, which is the bottom one. Only the 47 missing rows
        // are compared with black.
        cut.chop(qsizetype(64) * 3 * 47); // the bottom row alone
        QTest::newRow("24-bit cut short") << cut << QList<QRgb>(qsizetype(64) * 47, black);
    }

    void damagedBitmapsDrawOnlyWhatIsDefined()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QRgb>, rows);
        const QString path = write("damaged.bmp", bytes);
        forms::RasterFile file(path);
        // Fresh heap memory is filled with a pattern, so that what the decoder leaves
        // unwritten is not zero by chance.
        mallopt(M_PERTURB, 0x5a);
        // The guard also resets the allocator when a failing check returns early, so later tests
        // are not affected.
        const auto restore = qScopeGuard([] { mallopt(M_PERTURB, 0); });
        const QImage decoded = file.decode({});
        // Only a palette image has indices to check. Each must be below the colour count, since
        // drawing looks it up in the table.
        if (decoded.format() == QImage::Format_Indexed8)
            for (int y = 0; y < decoded.height(); ++y)
                for (int x = 0; x < decoded.width(); ++x)
                    QVERIFY(decoded.pixelIndex(x, y) < decoded.colorCount());

        const Picture picture = Picture::load(path);
        const QImage full = picture.full();
        // Turns a position in the list into column and row: in a picture 4 wide, entry 6 is column
        // 2 of row 1. The list may be shorter than the picture; the pixels beyond it are not
        // compared.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(full.pixel(i % full.width(), i / full.width()), rows[i]);
        for (const QSize size : { QSize(449, 385), full.size() / 2 + QSize(1, 1) })
            QCOMPARE(picture.render(size).size(), size);
    }

    // Every format cut short and with flipped bytes: a clear failure or a usable picture.
    void survivesDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QList<QPair<const char*, QString>> samples {
            { "BMP 24-bit", bmp24_ },
            { "BMP RLE8", fixture("bmp-rle8-127x64.bmp") },
            { "BMP RLE4", fixture("bmp-rle4-127x64.bmp") },
            { "GIF", fixture("gif-animated-100x50.gif") },
            { "JPEG baseline", jpeg_ },
            { "JPEG progressive", fixture("jpeg-progressive-32x32.jpg") },
            { "ICO", ico_ },
            { "ICO multi-size", fixture("ico-16-32-48-smallest-first.ico") },
            { "CUR", fixture("cur-32x32.cur") },
        };
        // The fixed seed makes each run damage the same bytes, so a failing row can be repeated by
        // its name.
        QRandomGenerator random(20240101);
        for (const auto& [name, path] : samples) {
            const QByteArray whole = readAll(path);
            const qsizetype n = whole.size();
            // The short lengths end inside or just behind the headers, for instance 6 at the end
            // of an icon's header and 14 at the end of a bitmap's file header. The others cut into
            // the data, the last by a single byte.
            for (const qsizetype length : { qsizetype(1), qsizetype(2), qsizetype(6), qsizetype(14),
                     qsizetype(30), qsizetype(60), n / 4, n / 2, n - 1 })
                QTest::addRow("%s cut to %lld bytes", name, qlonglong(length))
                    << whole.left(length);
            for (const int flips : { 1, 4, 16, 64 }) {
                for (int round = 0; round < 3; ++round) {
                    QByteArray damaged = whole;
                    // The XOR value is between 1 and 255, never 0, so each step does change its
                    // byte. A position may be drawn twice, so the number in the row's name is an
                    // upper bound.
                    for (int i = 0; i < flips; ++i)
                        damaged[random.bounded(int(n))] ^= char(1 + random.bounded(255));
                    QTest::addRow("%s, %d bytes flipped (%d)", name, flips, round) << damaged;
                }
            }
        }
    }

    void survivesDamagedFiles()
    {
        QFETCH(QByteArray, bytes);
        // The name has no suffix, so the damaged content alone decides which decoder is tried.
        const QString path = write("damaged", bytes);
        try {
            const Picture picture = Picture::load(path, { 449, 385 });
            const QSize size = picture.size();
            QVERIFY(!size.isEmpty());
            // Widened to 64 bits before multiplying, as a product of two int sides can overflow:
            // 60000 * 60000 is 3.6 billion.
            QVERIFY(qint64(size.width()) * size.height() <= forms::maxPicturePixels);
            QVERIFY(!picture.render(size.boundedTo({ 449, 385 })).isNull());
            // The promise made by size() must hold after a full decode. An Error thrown here or by
            // render also counts as a clear failure, because the whole sequence is inside the try.
            QCOMPARE(picture.full().size(), size);
        } catch (const forms::Error&) {
            // A clear failure is the other good outcome.
        }
    }
};

// Runs with a QCoreApplication, as painting on a QImage needs no window system; the tests can run
// without a display.
QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
