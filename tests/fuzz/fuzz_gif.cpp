// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF decoder on arbitrary bytes, against Qt's GIF reader: whatever it decodes must be
// exactly what Qt's reader makes of the same bytes, and a canvas other than the one expected is
// refused before anything is allocated.

#include "app/picture/gif_decoder.h"
#include "tests/support/qt_gif.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Qt's reader allocates the canvas too: larger ones only cost time here.
constexpr qint64 largestCanvas = 4LL * 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const forms::GifReader read = bytesReader(bytes);
    const QSize canvas = qtGifCanvas(bytes);
    if (canvas.isEmpty() || qint64(canvas.width()) * canvas.height() > largestCanvas)
        return 0;
    const std::optional<QImage> ours = forms::decodeGifFrame(read, canvas);
    if (ours && (ours->size() != canvas || *ours != qtGifPixels(bytes)))
        std::abort();
    // A canvas other than the one expected is never decoded.
    if (forms::decodeGifFrame(read, canvas + QSize(1, 0)))
        std::abort();
    return 0;
}
