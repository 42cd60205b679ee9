// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <optional>

#include "app/picture/bitmap_decoder.h"

namespace forms {

class MemoryBudget;

// What a raster picture file's header says, read before any pixel is decoded.
struct RasterInfo
{
    // "bmp" (a bitmap file), "dib" (a bitmap without its file header) and "ico" (icons and
    // cursors), all read by our bitmap decoder; "gif", "jpeg", "png", "webp" and "tiff", the Qt
    // readers' names.
    QByteArray format;
    QSize stored; // the picture's size as stored in the file
    bool transposed = false; // the EXIF orientation turns it by a quarter: upright is transposed
    bool scalable = false; // decodes at reduced DCT scales (JPEG)
    bool reducible = false; // our bitmap decoder makes 1/2, 1/4 and 1/8 of it directly
    // Decoded narrower than 32 bits (palette indices, grey), so that scaling or drawing it
    // makes a 32-bit copy.
    bool narrow = false;
    int pixelBytes = 4; // what one decoded pixel takes
    qint64 decoderBytes = 0; // what the decoder holds beside the pixels, whatever the scale

    QSize upright() const { return transposed ? stored.transposed() : stored; }
    bool operator==(const RasterInfo&) const = default;
};

// The raster format that the first 32 bytes of a file show (see RasterInfo::format); empty for
// anything else.
QByteArray rasterFormat(const QByteArray& head);

// The size a picture is decoded at so that it covers `need` (upright, per dimension): for a
// JPEG the smallest of 1/8, 1/4, 1/2 and full scale that does, in the stored orientation (each
// side rounded down); for a reducible bitmap the same, each side rounded up; the stored size for
// every other format and for an empty `need`.
QSize decodeSizeFor(const RasterInfo& info, QSize need);

// The smallest shrink of `have` with its proportions that still covers `bound` (each side
// rounded up); `have` itself when it covers no more than that, or either is empty.
QSize coveringSize(QSize have, QSize bound);

// The most that decoding one picture may hold; a picture that would need more is refused.
inline constexpr qint64 maxDecodeBytes = 1LL << 30;

// What decoding the picture at `size` (a decodeSizeFor result) holds at its peak, in bytes: the
// pixels, a second copy where the decoder scales what it made, the 32-bit copy that scaling or
// drawing a narrow picture makes, and what the decoder keeps beside them (a progressive or
// multi-scan JPEG keeps the whole picture's coefficients even at 1/8 scale).
qint64 decodeCost(const RasterInfo& info, QSize size);

// One raster picture file, opened and its header read. The format comes from the content,
// never from the file name.
class RasterFile
{
public:
    // Opens the file without blocking, and only a regular file. Throws forms::Error when it
    // cannot be opened, is not one of the raster formats, has a header that cannot be read, or
    // claims more than maxPicturePixels.
    explicit RasterFile(const QString& path);

    const RasterInfo& info() const { return info_; }

    // Decodes the picture upright at the size that covers `need` (see decodeSizeFor). A damaged
    // file may give what could be decoded, the rest black; throws forms::Error when nothing
    // could, or when the decode would hold more than maxDecodeBytes. A 32-bit result is in a
    // format drawn without a conversion; every palette index of an indexed one has a colour.
    // With `keeper`, a JPEG decoded at full size goes into memory it kept, where it has some of the
    // size, and it keeps the pixels' memory once they go (reusableImage).
    QImage decode(QSize need, const MemoryBudget* keeper = nullptr);

    // The picture decoded as decode(need) does, then shrunk to coveringSize(that, bound) while
    // it is decoded, so that it is never held at the decoded size (a JPEG libjpeg decodes at
    // exactly that scale). Empty when it takes no shrink or that path does not take the file:
    // decode and shrink it then. Throws as decode does for a decode over the limit.
    std::optional<QImage> decodeCovering(QSize need, QSize bound);

private:
    // The JPEG decoded by libjpeg-turbo itself at `size`, straight into 32-bit pixels, and
    // shrunk to `shrunk` (upright) as it comes unless that is empty; empty when that path does
    // not take it.
    std::optional<QImage> decodeJpegDirectly(
        QSize size, QSize shrunk = {}, const MemoryBudget* keeper = nullptr);
    // The GIF's first frame decoded by giflib (see decodeGifFrame); empty for a file that Qt's
    // reader decodes, as it did before.
    std::optional<QImage> decodeGifDirectly();
    void checkCost(QSize size) const; // throws TooLargeError past maxDecodeBytes
    void probeBitmapFamily();
    QImage decodeBitmapFamily(QSize size);

    QString path_;
    QFile file_;
    QImageReader reader_;
    RasterInfo info_;
    QImageIOHandler::Transformations orientation_; // what shows the picture upright
    QByteArray bytes_; // a bitmap's first bytes, an icon file whole
    BitmapProbe bitmap_;
};

} // namespace forms
