// SPDX-License-Identifier: GPL-2.0-or-later
// The direct JPEG decode on arbitrary bytes, against Qt's JPEG reader: whatever it decodes,
// whole or at 1/8, must be exactly what Qt's reader makes of the same bytes (anything libjpeg
// has a word about goes to Qt's reader in the viewer), and the decode shrunk as it comes must
// give its size or nothing.

#include "app/picture/jpeg_direct.h"
#include "tests/support/qt_jpeg.h"

#include <QBuffer>
#include <QImageReader>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Larger pictures only cost time here.
constexpr qint64 largestPicture = 4LL * 1024 * 1024;

using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

Stream streamOf(QByteArray& bytes)
{
    return { ::fmemopen(bytes.data(), std::size_t(bytes.size()), "rb"), &std::fclose };
}

// The same pixels, whatever else the images carry (Qt's reader attaches the file's colour
// profile; the direct decode gives the pixels alone).
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const auto rowBytes = std::size_t(a.width()) * std::size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0; // fmemopen takes no empty buffer
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    const QSize stored = QImageReader(&buffer, "jpeg").size();
    if (stored.isEmpty() || qint64(stored.width()) * stored.height() > largestPicture)
        return 0;
    for (const int denominator : { 1, 8 }) {
        const Stream stream = streamOf(bytes);
        const std::optional<QImage> ours = forms::decodeJpegDirect(stream.get(), denominator);
        // Qt's reader gives a size that divides exactly only: compared where it does.
        if (ours && stored == ours->size() * denominator
            && !samePixels(*ours, qtJpegPixels(bytes, denominator)))
            std::abort();
    }
    const QSize target((stored.width() + 2) / 3, (stored.height() + 2) / 3);
    const Stream stream = streamOf(bytes);
    const std::optional<QImage> shrunk = forms::decodeJpegShrunk(stream.get(), 1, target);
    if (shrunk && shrunk->size() != target)
        std::abort();
    return 0;
}
