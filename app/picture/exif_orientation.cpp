// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/exif_orientation.h"

#include "app/picture/device_bytes.h"

#include <QByteArray>
#include <QtEndian>

namespace forms {

namespace {

using Transformations = QImageIOHandler::Transformations;

// Value 1 (already upright) and anything outside 2-8 give no transformation. In 5 and 7 the flip
// comes before the quarter turn: for 5, flipping top to bottom and then turning 90 degrees swaps
// rows and columns.
Transformations fromExif(quint32 value)
{
    switch (value) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// The prefix has to go because the offsets inside the block count from its byte order mark. A
// block without the prefix is taken as it stands, and an empty or cut one is left to
// tiffOrientation's size checks.
Transformations exifBlock(QByteArrayView block)
{
    if (block.startsWith(QByteArrayView("Exif\0\0", 6)))
        block = block.sliced(6);
    return tiffOrientation(block);
}

Transformations jpegOrientation(QIODevice& file)
{
    // A segment's length counts its own two bytes but not the marker's: one at 2 with length 16 is
    // followed by one at 20.
    qint64 at = 2; // after SOI
    for (int segment = 0; segment < 1024; ++segment) {
        const QByteArray marker = bytesAt(file, at, 4);
        if (marker.size() < 4 || uchar(marker[0]) != 0xff)
            break;
        const uchar type = uchar(marker[1]);
        // A marker may be preceded by fill bytes of 0xff, so moving on by one tries the next as
        // its start.
        if (type == 0xff) {
            ++at;
            continue;
        }
        // Entropy-coded data follows SOS without segment lengths, so the walk cannot go past it.
        if (type == 0xda || type == 0xd9)
            break;
        const int length = qFromBigEndian<quint16>(marker.constData() + 2);
        if (length < 2)
            break;
        if (type == 0xe1) {
            const QByteArray payload = bytesAt(file, at + 4, length - 2);
            // APP1 also carries XMP; such a segment is stepped over and the search goes on.
            if (payload.startsWith(QByteArrayView("Exif\0\0", 6)))
                return exifBlock(payload);
        }
        at += 2 + length;
    }
    return QImageIOHandler::TransformationNone;
}

Transformations pngOrientation(QIODevice& file)
{
    qint64 at = 8; // after the signature
    for (int chunk = 0; chunk < 4096; ++chunk) {
        const QByteArray head = bytesAt(file, at, 8);
        if (head.size() < 8)
            break;
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        const QByteArrayView type = QByteArrayView(head).sliced(4);
        // An eXIf chunk after the first IDAT is not looked for. The size limit also bounds what is
        // read into memory below.
        if (type == "IDAT" || type == "IEND" || length > (1U << 24))
            break;
        if (type == "eXIf")
            return exifBlock(bytesAt(file, at + 8, length));
        // Length, type and CRC take 12 bytes besides the data: IHDR at 8, with 13 bytes, leads to
        // 33.
        at += 12 + qint64(length);
    }
    return QImageIOHandler::TransformationNone;
}

Transformations webpOrientation(QIODevice& file)
{
    qint64 at = 12; // after "RIFF", the size and "WEBP"
    for (int chunk = 0; chunk < 4096; ++chunk) {
        const QByteArray head = bytesAt(file, at, 8);
        if (head.size() < 8)
            break;
        const quint32 length = qFromLittleEndian<quint32>(head.constData() + 4);
        if (head.startsWith("EXIF"))
            return exifBlock(bytesAt(file, at + 8, std::min<quint32>(length, 1U << 20)));
        // Chunks are padded to an even size, which the length leaves out: 5 bytes of data move on
        // by 14.
        at += 8 + qint64(length) + (length & 1);
    }
    return QImageIOHandler::TransformationNone;
}

} // namespace

Transformations tiffOrientation(QByteArrayView tiff)
{
    if (tiff.size() < 8)
        return QImageIOHandler::TransformationNone;
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM"))
        return QImageIOHandler::TransformationNone;
    const auto* base = reinterpret_cast<const uchar*>(tiff.data());
    // Neither reader checks bounds; each offset must be checked against the block's size first.
    const auto u16 = [&](qint64 at) {
        return little ? qFromLittleEndian<quint16>(base + at) : qFromBigEndian<quint16>(base + at);
    };
    const auto u32 = [&](qint64 at) {
        return little ? qFromLittleEndian<quint32>(base + at) : qFromBigEndian<quint32>(base + at);
    };
    const qint64 ifd = u32(4);
    if (ifd < 8 || ifd + 2 > tiff.size())
        return QImageIOHandler::TransformationNone;
    const int count = u16(ifd);
    for (int i = 0; i < count; ++i) {
        const qint64 entry = ifd + 2 + 12LL * i;
        // A count larger than the block holds is followed only as far as whole entries go.
        if (entry + 12 > tiff.size())
            break;
        if (u16(entry) != 0x0112 || u32(entry + 4) < 1)
            continue;
        // The value sits in the entry itself, at its start in the file's byte order.
        switch (u16(entry + 2)) {
        case 1: // BYTE
        case 6: // SBYTE
            return fromExif(base[entry + 8]);
        case 3: // SHORT
        case 8: // SSHORT
            // Width matters in big-endian files: a SHORT 6 is stored as 00 06 00 00, which read as
            // a LONG would be 393216 and give none.
            return fromExif(u16(entry + 8));
        case 4: // LONG
        case 9: // SLONG
            return fromExif(u32(entry + 8));
        default:
            return QImageIOHandler::TransformationNone;
        }
    }
    return QImageIOHandler::TransformationNone;
}

Transformations fileOrientation(QIODevice& file, QByteArrayView format)
{
    if (format == "jpeg")
        return jpegOrientation(file);
    if (format == "png")
        return pngOrientation(file);
    if (format == "webp")
        return webpOrientation(file);
    return QImageIOHandler::TransformationNone;
}

} // namespace forms
