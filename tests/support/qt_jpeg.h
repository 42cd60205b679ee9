// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

// What Qt's JPEG reader makes of `bytes` at 1/`denominator` of the stored size (each side
// rounded down), in the stored orientation, as 32-bit pixels.
inline QImage qtJpegPixels(const QByteArray& bytes, int denominator)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (denominator > 1)
        reader.setScaledSize(size / denominator);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}
