// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/raster_decoder.h"

#include "app/forms/error.h"
#include "app/forms/regular_file.h"
#include "app/picture/device_bytes.h"
#include "app/picture/exif_orientation.h"
#include "app/picture/gif_decoder.h"
#include "app/picture/jpeg_direct.h"
#include "app/picture/picture.h"

#include <QBuffer>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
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
        const QByteArray marker = bytesAt(file, at, 5);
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
            const QByteArray sof = bytesAt(file, at + 4, length - 2);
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

// The size a GIF's or PNG's header claims, read by us so that a huge claim is refused with a
// clear message before Qt's reader sees it (Qt's GIF reader reports the first frame's size, but
// allocates the logical screen).
std::optional<QSize> claimedSize(const QByteArray& format, const QByteArray& head)
{
    if (format == "gif" && head.size() >= 10)
        return QSize(qFromLittleEndian<quint16>(head.constData() + 6),
            qFromLittleEndian<quint16>(head.constData() + 8));
    if (format == "png" && head.size() >= 24)
        return QSize(
            int(std::min<quint32>(qFromBigEndian<quint32>(head.constData() + 16), 1U << 30)),
            int(std::min<quint32>(qFromBigEndian<quint32>(head.constData() + 20), 1U << 30)));
    return std::nullopt;
}

// An indexed picture whose palette is shorter than its indices reach: scaling or drawing it
// would read past its colour table, so every index gets a colour, black.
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

bool bitmapFamily(const QByteArray& format)
{
    return format == "bmp" || format == "dib" || format == "ico";
}

// The first bytes of a bitmap that hold its headers and colour table.
constexpr qint64 bitmapHeadBytes = 64LL * 1024;

} // namespace

QByteArray rasterFormat(const QByteArray& head)
{
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "webp";
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return "tiff";
    switch (bitmapKind(head)) {
    case BitmapKind::File:
        return "bmp";
    case BitmapKind::Dib:
        return "dib";
    case BitmapKind::Icon:
        return "ico";
    case BitmapKind::None:
        break;
    }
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
    if ((!info.scalable && !info.reducible) || need.isEmpty())
        return stored;
    const QSize want = info.transposed ? need.transposed() : need;
    if (info.reducible) {
        for (const int d : { 8, 4, 2 }) {
            const QSize reduced((stored.width() + d - 1) / d, (stored.height() + d - 1) / d);
            if (reduced.width() >= want.width() && reduced.height() >= want.height())
                return reduced;
        }
        return stored;
    }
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
    info_.format = rasterFormat(file_.peek(32));
    if (info_.format.isEmpty())
        fail(path, QStringLiteral("not a picture in a format this viewer reads"));
    if (bitmapFamily(info_.format)) {
        probeBitmapFamily();
        return;
    }

    // Our own check of the first bytes decides the format, so Qt neither guesses from the
    // file name nor lets another plugin claim the file by a loose probe.
    reader_.setDevice(&file_);
    reader_.setFormat(info_.format);
    reader_.setAutoDetectImageFormat(false);
    // The EXIF orientation is read by us (Qt's JPEG reader misses one stored as a 32-bit
    // value, its PNG and WebP readers every one); TIFF's own tag by Qt's reader.
    const bool tiff = info_.format == "tiff";
    reader_.setAutoTransform(tiff);

    const QByteArray head = file_.peek(30);
    if (const std::optional<QSize> claimed = claimedSize(info_.format, head))
        checkBound(path, claimed->width(), claimed->height(), file_.size());
    if (info_.format == "jpeg")
        info_.decoderBytes = jpegCoefficientBytes(file_);
    // Qt's PNG and TIFF readers make 16-bit channels as 64-bit pixels, which are then made
    // 32-bit; the TIFF reader decodes into a buffer of its own first.
    if (info_.format == "png" || info_.format == "tiff" || info_.format == "webp")
        info_.pixelBytes = 12;

    const QSize size = reader_.size();
    if (size.width() <= 0 || size.height() <= 0)
        fail(path, QStringLiteral("cannot read the picture's header"));
    checkBound(path, size.width(), size.height(), file_.size());
    info_.stored = size;
    // Our GIF decoder holds the frame's indices and its LZW data beside the pixels; where that
    // would pass the limit of one decode, Qt's reader alone decodes it, as before.
    if (info_.format == "gif") {
        const qint64 beside = qint64(size.width()) * size.height() + file_.size();
        if (decodeCost(info_, size) + beside <= maxDecodeBytes)
            info_.decoderBytes = beside;
    }
    orientation_ = tiff ? reader_.transformation() : fileOrientation(file_, info_.format);
    info_.transposed = orientation_.testFlag(QImageIOHandler::TransformationRotate90);
    if (info_.format == "jpeg") {
        info_.scalable = true;
        info_.narrow = reader_.imageFormat() == QImage::Format_Grayscale8;
        if (info_.narrow)
            info_.pixelBytes = 1;
    }
}

void RasterFile::probeBitmapFamily()
{
    const qint64 total = file_.size();
    // An icon's entries may lie anywhere in it; a bitmap's headers are at its start.
    const qint64 head = info_.format == "ico" ? std::min(total, maxDecodeBytes) : bitmapHeadBytes;
    bytes_ = file_.read(head);
    QString error;
    bool overBound = false;
    const std::optional<BitmapProbe> probe = probeBitmap(bytes_, total, &error, &overBound);
    if (!probe && overBound)
        throw TooLargeError(QStringLiteral("%1: %2").arg(path_, error));
    if (!probe)
        fail(path_, error);
    bitmap_ = *probe;
    checkBound(path_, bitmap_.size.width(), bitmap_.size.height(), total);
    info_.stored = bitmap_.size;
    info_.reducible = bitmap_.reducible;
    // Run-length bits and icons are read whole, uncompressed bits a row at a time; an icon's
    // PNG decodes to 64-bit pixels at most, then to 32-bit ones.
    info_.decoderBytes = bitmap_.reducible ? bytes_.size() + bitmap_.size.width() * 4LL
                                           : std::max<qint64>(bitmap_.extent, bytes_.size());
    if (!bitmap_.png.isEmpty())
        info_.pixelBytes = 12;
}

QImage RasterFile::decodeBitmapFamily(QSize size)
{
    if (!bitmap_.png.isEmpty()) {
        QBuffer buffer;
        buffer.setData(bitmap_.png.toByteArray());
        buffer.open(QIODevice::ReadOnly);
        QImageReader png(&buffer, "png");
        png.setAutoDetectImageFormat(false);
        QImage image;
        if (!png.read(&image) || image.isNull())
            fail(path_,
                QStringLiteral("cannot decode the icon's PNG image: %1").arg(png.errorString()));
        return image;
    }
    int reduction = 1;
    while (reduction < 8 && (info_.stored.width() + reduction - 1) / reduction > size.width())
        reduction *= 2;
    QString error;
    QImage image;
    if (bitmap_.reducible) {
        // Uncompressed rows, read one at a time: the file is never held whole.
        const BitmapReader read = [this](qint64 offset, char* into, qint64 length) {
            return file_.pos() == offset || file_.seek(offset) ? file_.read(into, length) : 0;
        };
        image = decodeBitmapRows(bytes_, file_.size(), read, reduction, &error);
    } else {
        if (bitmap_.extent > bytes_.size()) {
            file_.seek(0);
            bytes_ = file_.read(bitmap_.extent);
        }
        image = decodeBitmap(bytes_, reduction, &error);
    }
    if (image.isNull())
        fail(path_, QStringLiteral("cannot decode the picture: %1").arg(error));
    return image;
}

std::optional<QImage> RasterFile::decodeJpegDirectly(
    QSize size, QSize shrunk, const MemoryBudget* keeper)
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
        image = shrunk.isEmpty() ? decodeJpegDirect(stream, denominator, keeper)
                                 : decodeJpegShrunk(stream, denominator,
                                     info_.transposed ? shrunk.transposed() : shrunk);
    ::lseek(fd, resume, SEEK_SET); // a shared descriptor shares its place: put it back
    if (image) {
        *image = orientedImage(*image, orientation_);
        image->setDevicePixelRatio(1.0);
    }
    return image;
}

std::optional<QImage> RasterFile::decodeGifDirectly()
{
    if (info_.format != "gif" || info_.decoderBytes == 0)
        return std::nullopt;
    // Read at its own places, apart from the reader's: the reader decodes it if this does not.
    const int fd = file_.handle();
    const GifReader read = [fd](qint64 offset, char* into, qint64 length) -> qint64 {
        ssize_t got = 0;
        do
            got = ::pread(fd, into, size_t(length), off_t(offset));
        while (got < 0 && errno == EINTR);
        return std::max<qint64>(got, 0);
    };
    return decodeGifFrame(read, info_.stored);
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

QImage RasterFile::decode(QSize need, const MemoryBudget* keeper)
{
    const QSize size = decodeSizeFor(info_, need);
    checkCost(size);
    if (info_.format == "jpeg") {
        if (std::optional<QImage> direct = decodeJpegDirectly(size, {}, keeper))
            return *std::move(direct);
    }
    QImage image;
    if (bitmapFamily(info_.format)) {
        image = decodeBitmapFamily(size);
    } else if (std::optional<QImage> gif = decodeGifDirectly()) {
        image = *std::move(gif);
    } else {
        if (size != info_.stored)
            reader_.setScaledSize(size);
        if (!reader_.read(&image) || image.isNull())
            fail(path_, QStringLiteral("cannot decode the picture: %1").arg(reader_.errorString()));
        if (info_.format != "tiff")
            image = orientedImage(image, orientation_);
    }
    coverEveryIndex(image);
    // In place: the 32-bit formats drawn as they are (wider ones, as 16-bit PNGs give, made so).
    if (image.depth() > 8)
        image.convertTo(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Qt marks pictures named "@2x" as double density; here every file pixel is a pixel.
    image.setDevicePixelRatio(1.0);
    return image;
}

} // namespace forms
