// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/gif_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>

// What Qt's GIF reader makes of `bytes`, in the formats the viewer draws (as it drew every GIF
// before its own decoder); a null image when the reader fails.
inline QImage qtGifPixels(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    image.convertTo(
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

// The canvas Qt's GIF reader tells from its header scan of `bytes`.
inline QSize qtGifCanvas(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "gif").size();
}

// A reader of `bytes` (which must outlive it), as the decoder reads a file.
inline forms::GifReader bytesReader(const QByteArray& bytes)
{
    return [&bytes](qint64 at, char* into, qint64 length) -> qint64 {
        const qint64 n = std::clamp<qint64>(bytes.size() - at, 0, length);
        std::memcpy(into, bytes.constData() + at, size_t(n));
        return n;
    };
}
