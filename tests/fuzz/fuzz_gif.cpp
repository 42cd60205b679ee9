// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF decoder on arbitrary bytes, against Qt's GIF reader: whatever it decodes must be
// exactly what Qt's reader makes of the same bytes, and a canvas other than the one expected is
// refused before anything is allocated.

#include "app/picture/gif_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Qt's reader allocates the canvas too: larger ones only cost time here.
constexpr qint64 largestCanvas = 4LL * 1024 * 1024;

QImage qtPixels(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image))
        return {};
    image.convertTo(
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const forms::GifReader read = [&bytes](qint64 at, char* into, qint64 length) -> qint64 {
        const qint64 n = std::clamp<qint64>(bytes.size() - at, 0, length);
        std::memcpy(into, bytes.constData() + at, size_t(n));
        return n;
    };
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize canvas = QImageReader(&buffer, "gif").size();
    if (canvas.isEmpty() || qint64(canvas.width()) * canvas.height() > largestCanvas)
        return 0;
    const std::optional<QImage> ours = forms::decodeGifFrame(read, canvas);
    if (ours && (ours->size() != canvas || *ours != qtPixels(bytes)))
        std::abort();
    // A canvas other than the one expected is never decoded.
    if (forms::decodeGifFrame(read, canvas + QSize(1, 0)))
        std::abort();
    return 0;
}
