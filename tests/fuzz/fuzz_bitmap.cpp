// SPDX-License-Identifier: GPL-2.0-or-later
// The bitmap decoder on arbitrary bytes: as a file (BMP, header-less DIB, icon or cursor), at
// every reduction it offers, and as a packed DIB with and without an offset of its bits.

#include "app/picture/bitmap_decoder.h"

#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const QImage& image, QSize size)
{
    // A decoded picture is exactly as large as its header said, or nothing.
    if (!image.isNull() && image.size() != size)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    QString error;
    if (const std::optional<forms::BitmapProbe> probe
        = forms::probeBitmap(bytes, bytes.size(), &error)) {
        // What the viewer reads first: at most 64 KB of a bitmap's start.
        (void)forms::probeBitmap(
            bytes.first(std::min<qsizetype>(bytes.size(), 64 * 1024)), bytes.size(), &error);
        if (probe->png.isEmpty()) {
            check(forms::decodeBitmap(bytes, 1, &error), probe->size);
            if (probe->reducible) {
                // As the viewer reads a large bitmap: its first bytes in memory, then row by row.
                const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 1024));
                const forms::BitmapReader read = [bytes](qint64 at, char* into, qint64 length) {
                    const qint64 n = std::clamp<qint64>(bytes.size() - at, 0, length);
                    std::copy_n(bytes.data() + at, n, into);
                    return n;
                };
                for (const int reduction : { 2, 8 }) {
                    const QSize reduced((probe->size.width() + reduction - 1) / reduction,
                        (probe->size.height() + reduction - 1) / reduction);
                    check(forms::decodeBitmap(bytes, reduction, &error), reduced);
                    check(forms::decodeBitmapRows(head, bytes.size(), read, reduction, &error),
                        reduced);
                }
            }
        }
    }
    (void)forms::decodePackedDib(bytes, std::nullopt, &error);
    if (bytes.size() > 4)
        (void)forms::decodePackedDib(
            bytes.sliced(4), qFromLittleEndian<quint32>(data) % quint32(bytes.size()), &error);
    return 0;
}
