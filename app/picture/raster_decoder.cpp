#include "app/picture/raster_decoder.h"

#include "app/forms/error.h"
#include "app/forms/regular_file.h"
#include "app/picture/jpeg_direct.h"
#include "app/picture/picture.h"

#include <QColor>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <unistd.h>

namespace forms {

namespace {

// Qt refuses to allocate more than 128 MB for a decoded picture by default, which turns
// away a 48-megapixel photo; its JPEG reader counts 4 bytes a pixel even for grey ones.
// The largest picture we load needs 1 GB at 4 bytes a pixel, plus room for row padding.
constexpr int allocationLimitMb = int(maxPicturePixels * 4 / (1024LL * 1024)) + 64;

void raiseAllocationLimit()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(allocationLimitMb);
        return true;
    }();
    Q_UNUSED(raised);
}

[[noreturn]] void fail(const QString& path, const QString& why)
{
    throw Error(QStringLiteral("%1: %2").arg(path, why));
}

QString sizeText(qint64 width, qint64 height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// No pixel encoding of these formats packs more than a few thousand pixels into a byte
// (LZW strings are at most 4096 long; a DCT block costs at least a bit), so a large picture
// claimed by a file far too small to hold it is a decompression bomb, not a picture.
constexpr qint64 plausiblePixelsPerByte = 4096;
constexpr qint64 alwaysPlausiblePixels = 16LL * 1024 * 1024;

void checkBound(const QString& path, qint64 width, qint64 height, qint64 fileSize)
{
    if (width <= 0 || height <= 0)
        fail(path,
            QStringLiteral("the header gives an invalid size (%1)").arg(sizeText(width, height)));
    if (width * height > maxPicturePixels)
        throw TooLargeError(path + QStringLiteral(": ")
            + QStringLiteral("the picture claims %1 pixels, more than the %2-megapixel limit")
                  .arg(sizeText(width, height))
                  .arg(maxPicturePixels / (1024LL * 1024)));
    if (width * height > alwaysPlausiblePixels
        && width * height > fileSize * plausiblePixelsPerByte)
        fail(path,
            QStringLiteral("the picture claims %1 pixels, which %2 bytes cannot hold")
                .arg(sizeText(width, height))
                .arg(fileSize));
}

struct IconEntry
{
    int index = 0;
    int width = 0; // as the directory says; 0 stands for 256 or more
    int height = 0;
    int bitCount = 0;
    quint32 offset = 0;
};

// The entry of an icon or cursor directory to show: the largest; of equal sizes, the one
// with the most colours (a cursor's directory holds its hot spot there, so the first).
std::optional<IconEntry> largestIcon(QFile& file)
{
    const QByteArray header = file.peek(6);
    if (header.size() < 6)
        return std::nullopt;
    const bool cursor = qFromLittleEndian<quint16>(header.constData() + 2) == 2;
    const int count = qFromLittleEndian<quint16>(header.constData() + 4);
    const QByteArray directory = file.peek(6 + 16 * count).mid(6);
    std::optional<IconEntry> best;
    qint64 bestArea = -1;
    for (int i = 0; i < directory.size() / 16; ++i) {
        const char* e = directory.constData() + qsizetype(16) * i;
        IconEntry entry { i, uchar(e[0]), uchar(e[1]),
            cursor ? 0 : qFromLittleEndian<quint16>(e + 6), qFromLittleEndian<quint32>(e + 12) };
        const qint64 area
            = qint64(entry.width ? entry.width : 256) * (entry.height ? entry.height : 256);
        if (area > bestArea || (area == bestArea && entry.bitCount > best->bitCount)) {
            best = entry;
            bestArea = area;
        }
    }
    return best;
}

// The bytes at `at` in `file`, the file's position kept.
QByteArray readAt(QFile& file, qint64 at, qint64 length)
{
    const qint64 start = file.pos();
    QByteArray bytes;
    if (file.seek(at))
        bytes = file.read(length);
    file.seek(start);
    return bytes;
}

struct IconImage
{
    QSize size;
    int pixelBytes = 4;
};

// The size the icon reader will allocate for an entry: the directory's, or where it says
// 0, the embedded bitmap header's; an embedded PNG gives its own (16-bit ones decode to 8
// bytes a pixel).
IconImage iconImage(QFile& file, const IconEntry& entry)
{
    const QByteArray head = readAt(file, entry.offset, 40);
    static const QByteArray pngSignature = QByteArray::fromHex("89504e470d0a1a0a");
    if (head.startsWith(pngSignature) && head.size() >= 25)
        return { QSize(qFromBigEndian<qint32>(head.constData() + 16),
                     qFromBigEndian<qint32>(head.constData() + 20)),
            head[24] == 16 ? 8 : 4 };
    if (head.size() < 12)
        return { QSize(entry.width ? entry.width : 256, entry.height ? entry.height : 256) };
    const qint32 bitmapWidth = qFromLittleEndian<qint32>(head.constData() + 4);
    const qint32 bitmapHeight = qFromLittleEndian<qint32>(head.constData() + 8) / 2;
    return { QSize(
        entry.width ? entry.width : bitmapWidth, entry.height ? entry.height : bitmapHeight) };
}

// The bytes libjpeg keeps for a JPEG's whole-picture coefficient buffers: one 2-byte
// coefficient per sample of each component, in whole 8x8 blocks, at full size whatever the
// DCT scale. It keeps them when the picture comes in more than one scan (progressive, or
// sequential with its components in separate scans); otherwise 0. Reads the markers up to
// the first scan.
qint64 jpegCoefficientBytes(QFile& file)
{
    struct Component
    {
        int h = 1, v = 1;
    };
    qint64 at = 2; // after SOI
    bool progressive = false;
    int width = 0, height = 0;
    QList<Component> components;
    for (int segment = 0; segment < 1024; ++segment) {
        const QByteArray marker = readAt(file, at, 5);
        if (marker.size() < 4 || uchar(marker[0]) != 0xff)
            return 0;
        const uchar type = uchar(marker[1]);
        if (type == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (type == 0x01 || (type >= 0xd0 && type <= 0xd8)) { // markers without a length
            at += 2;
            continue;
        }
        const int length = qFromBigEndian<quint16>(marker.constData() + 2);
        const bool frame
            = type >= 0xc0 && type <= 0xcf && type != 0xc4 && type != 0xc8 && type != 0xcc;
        if (frame) {
            const QByteArray sof = readAt(file, at + 4, length - 2);
            if (sof.size() < 6)
                return 0;
            progressive = type == 0xc2 || type == 0xc6 || type == 0xca || type == 0xce;
            height = qFromBigEndian<quint16>(sof.constData() + 1);
            width = qFromBigEndian<quint16>(sof.constData() + 3);
            const int count = uchar(sof[5]);
            components.clear();
            for (int i = 0; i < count && 6 + 3 * i + 2 < sof.size(); ++i) {
                const uchar factors = uchar(sof[6 + 3 * i + 1]);
                components.append(
                    { std::clamp(factors >> 4, 1, 4), std::clamp(factors & 15, 1, 4) });
            }
        } else if (type == 0xda) { // the first scan
            if (components.isEmpty())
                return 0;
            const bool oneScan = !progressive && int(uchar(marker[4])) >= components.size();
            if (oneScan)
                return 0;
            int maxH = 1, maxV = 1;
            for (const Component& c : components) {
                maxH = std::max(maxH, c.h);
                maxV = std::max(maxV, c.v);
            }
            const auto blocks = [](qint64 length, int factor, int maxFactor) {
                const qint64 samples = (length * factor + maxFactor - 1) / maxFactor;
                const qint64 inBlocks = (samples + 7) / 8;
                return (inBlocks + factor - 1) / factor * factor;
            };
            qint64 bytes = 0;
            for (const Component& c : components)
                bytes += blocks(width, c.h, maxH) * blocks(height, c.v, maxV) * 64 * 2;
            return bytes;
        } else if (type == 0xd9) {
            return 0;
        }
        at += 2 + length;
    }
    return 0;
}

// A bitmap's bits a pixel, from its header.
int bmpBitCount(const QByteArray& head)
{
    if (head.size() < 30)
        return 0;
    const quint32 headerSize = qFromLittleEndian<quint32>(head.constData() + 14);
    return qFromLittleEndian<quint16>(head.constData() + (headerSize == 12 ? 24 : 28));
}

// The size a bitmap's or GIF's header claims, read by us so that a huge claim is refused
// with a clear message before Qt's reader sees it (Qt's GIF reader reports the first
// frame's size, but allocates the logical screen).
std::optional<QSize> claimedSize(const QByteArray& format, const QByteArray& head)
{
    if (format == "gif" && head.size() >= 10)
        return QSize(qFromLittleEndian<quint16>(head.constData() + 6),
            qFromLittleEndian<quint16>(head.constData() + 8));
    if (format != "bmp" || head.size() < 26)
        return std::nullopt;
    const quint32 headerSize = qFromLittleEndian<quint32>(head.constData() + 14);
    if (headerSize == 12)
        return QSize(qFromLittleEndian<quint16>(head.constData() + 18),
            qFromLittleEndian<quint16>(head.constData() + 20));
    if (headerSize < 16)
        return std::nullopt;
    // A top-down bitmap gives a negative height.
    const qint32 width = qFromLittleEndian<qint32>(head.constData() + 18);
    const qint32 height = qFromLittleEndian<qint32>(head.constData() + 22);
    if (width <= 0 || height == 0 || height == std::numeric_limits<qint32>::min())
        return std::nullopt;
    return QSize(width, std::abs(height));
}

// Qt 6.4's bitmap reader keeps palette indices that point past a short palette, and scaling
// or drawing such a picture reads past its colour table: every index gets a colour, black.
void coverEveryIndex(QImage& image)
{
    const int indices = image.format() == QImage::Format_Indexed8 ? 256
        : image.depth() == 1                                      ? 2
                                                                  : 0;
    if (image.colorCount() >= indices)
        return;
    QList<QRgb> table = image.colorTable();
    table.resize(indices, qRgb(0, 0, 0));
    image.setColorTable(table);
}

// The bitmap reader stops at an early end of the file and leaves the rows it did not reach as
// the allocator gave them. It decodes into the image it is given when size and format match,
// so it gets one that is black (or palette index 0) already.
QImage blankBitmap(QSize size, QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return {};
    QImage image(size, format);
    if (image.depth() <= 8)
        image.fill(0);
    else
        image.fill(QColor(Qt::black));
    return image;
}

} // namespace

QByteArray rasterFormat(const QByteArray& head)
{
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("\xff\xd8\xff"))
        return "jpeg";
    // Icons and cursors have no magic number: reserved 0, type 1 or 2, at least one entry.
    if (head.size() >= 6 && head.startsWith(QByteArray("\0\0", 2)) && (head[2] == 1 || head[2] == 2)
        && head[3] == 0 && (head[4] != 0 || head[5] != 0))
        return "ico";
    return {};
}

qint64 decodeCost(const RasterInfo& info, QSize size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    qint64 bytes = info.decoderBytes + pixels * info.pixelBytes;
    if (info.narrow)
        bytes += pixels * 4;
    // The JPEG reader makes the picture at libjpeg's scale (each side rounded up), then scales
    // that copy to the size asked for.
    if (info.scalable && size != info.stored)
        bytes += qint64(size.width() + 1) * (size.height() + 1) * info.pixelBytes;
    return bytes;
}

QSize coveringSize(QSize have, QSize bound)
{
    if (bound.isEmpty() || have.isEmpty())
        return have;
    const double scale
        = std::max(double(bound.width()) / have.width(), double(bound.height()) / have.height());
    if (scale >= 1.0)
        return have;
    return { std::max(1, int(std::ceil(have.width() * scale - 1e-6))),
        std::max(1, int(std::ceil(have.height() * scale - 1e-6))) };
}

QSize decodeSizeFor(const RasterInfo& info, QSize need)
{
    const QSize stored = info.stored;
    if (!info.scalable || need.isEmpty())
        return stored;
    const QSize want = info.transposed ? need.transposed() : need;
    // Asking Qt for exactly 1/d of the size (rounded down) makes it choose libjpeg's 1/d DCT
    // scale; libjpeg rounds up, so a size that does not divide costs one more smooth pass.
    for (const int d : { 8, 4, 2 }) {
        const QSize scaled(stored.width() / d, stored.height() / d);
        if (scaled.width() >= want.width() && scaled.height() >= want.height())
            return scaled;
    }
    return stored;
}

RasterFile::RasterFile(const QString& path)
    : path_(path)
    , file_(path)
{
    raiseAllocationLimit();
    openRegularFile(file_, path);
    info_.format = rasterFormat(file_.peek(16));
    if (info_.format.isEmpty())
        fail(path, QStringLiteral("not a picture in a format this viewer reads"));

    // Our own check of the first bytes decides the format, so Qt neither guesses from the
    // file name (a bitmap named .dib would go to the header-less DIB reader) nor lets another
    // plugin claim the file by a loose probe (Qt's content probe misses icons altogether).
    reader_.setDevice(&file_);
    reader_.setFormat(info_.format);
    reader_.setAutoDetectImageFormat(false);
    reader_.setAutoTransform(true);

    if (info_.format == "ico") {
        const std::optional<IconEntry> entry = largestIcon(file_);
        if (!entry)
            fail(path, QStringLiteral("the icon file holds no image"));
        const IconImage image = iconImage(file_, *entry);
        checkBound(path, image.size.width(), image.size.height(), file_.size());
        info_.imageNumber = entry->index;
        info_.stored = image.size;
        // The reader makes the entry's picture and its mask, then merges them.
        info_.pixelBytes = 2 * image.pixelBytes;
        return;
    }

    const QByteArray head = file_.peek(30);
    if (const std::optional<QSize> claimed = claimedSize(info_.format, head))
        checkBound(path, claimed->width(), claimed->height(), file_.size());
    if (info_.format == "bmp") {
        const int bits = bmpBitCount(head);
        info_.narrow = bits > 0 && bits <= 8;
        if (info_.narrow)
            info_.pixelBytes = 1;
    }
    if (info_.format == "jpeg")
        info_.decoderBytes = jpegCoefficientBytes(file_);

    // A top-down bitmap reports a negative height.
    const QSize size = reader_.size();
    if (size.width() <= 0 || size.height() == 0)
        fail(path, QStringLiteral("cannot read the picture's header"));
    checkBound(path, size.width(), std::abs(qint64(size.height())), file_.size());
    info_.stored = QSize(size.width(), std::abs(size.height()));
    if (info_.format == "jpeg") {
        info_.scalable = true;
        info_.transposed
            = reader_.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        info_.narrow = reader_.imageFormat() == QImage::Format_Grayscale8;
        if (info_.narrow)
            info_.pixelBytes = 1;
    }
}

std::optional<QImage> RasterFile::decodeJpegDirectly(QSize size, QSize shrunk)
{
    // Only where libjpeg's reduced scale gives exactly the size asked for; Qt's reader scales
    // the rest.
    const int denominator = info_.stored.width() / size.width();
    if (denominator < 1 || info_.stored != size * denominator)
        return std::nullopt;
    // A stream of its own over the same open file, read from the start; the reader's place in
    // the file is its own and stays where it was.
    const int fd = ::dup(file_.handle());
    std::FILE* stream = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (!stream) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(stream, &std::fclose);
    const off_t resume = ::lseek(fd, 0, SEEK_CUR);
    std::optional<QImage> image;
    if (std::fseek(stream, 0, SEEK_SET) == 0)
        image = shrunk.isEmpty() ? decodeJpegDirect(stream, denominator)
                                 : decodeJpegShrunk(stream, denominator,
                                     info_.transposed ? shrunk.transposed() : shrunk);
    ::lseek(fd, resume, SEEK_SET); // a shared descriptor shares its place: put it back
    if (image) {
        *image = orientedImage(*image, reader_.transformation());
        image->setDevicePixelRatio(1.0);
    }
    return image;
}

void RasterFile::checkCost(QSize size) const
{
    const qint64 cost = decodeCost(info_, size);
    if (cost > maxDecodeBytes)
        throw TooLargeError(path_ + QStringLiteral(": ")
            + QStringLiteral("decoding the picture at %1 would take %2 MB, more than the %3 MB "
                             "limit")
                  .arg(sizeText(size.width(), size.height()))
                  .arg(cost >> 20)
                  .arg(maxDecodeBytes >> 20));
}

std::optional<QImage> RasterFile::decodeCovering(QSize need, QSize bound)
{
    if (info_.format != "jpeg")
        return std::nullopt;
    const QSize size = decodeSizeFor(info_, need);
    const QSize upright = info_.transposed ? size.transposed() : size;
    const QSize cover = coveringSize(upright, bound);
    if (cover == upright)
        return std::nullopt;
    checkCost(size);
    return decodeJpegDirectly(size, cover);
}

QImage RasterFile::decode(QSize need)
{
    const QSize size = decodeSizeFor(info_, need);
    checkCost(size);
    if (info_.format == "jpeg") {
        if (std::optional<QImage> direct = decodeJpegDirectly(size))
            return *std::move(direct);
    }
    if (size != info_.stored)
        reader_.setScaledSize(size);
    if (info_.imageNumber > 0 && !reader_.jumpToImage(info_.imageNumber))
        fail(path_, QStringLiteral("cannot find image %1 of the file").arg(info_.imageNumber));
    QImage image;
    if (info_.format == "bmp")
        image = blankBitmap(info_.stored, reader_.imageFormat());
    if (!reader_.read(&image) || image.isNull())
        fail(path_, QStringLiteral("cannot decode the picture: %1").arg(reader_.errorString()));
    coverEveryIndex(image);
    // In place: the 32-bit formats drawn as they are.
    if (image.depth() == 32)
        image.convertTo(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Qt marks pictures named "@2x" as double density; here every file pixel is a pixel.
    image.setDevicePixelRatio(1.0);
    return image;
}

} // namespace forms
