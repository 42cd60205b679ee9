// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <cstdio>
#include <optional>

namespace forms {

class MemoryBudget;

// Decodes a JPEG with libjpeg-turbo straight into the 32-bit pixels the screen uses
// (QImage::Format_RGB32), at 1/`denominator` of its stored size (1, 2, 4 or 8), in the stored
// orientation. Qt's reader decodes into 24-bit rows and converts them, a third of its time for
// a large photo. Empty when the file takes another path (CMYK) or libjpeg had anything to say
// about it, a warning included: the caller then decodes with Qt's reader, so a damaged file is
// treated exactly as before.
// `file` is read from where it stands, in pieces of 128 KB. With `keeper`, the pixels of a
// full-size decode go into memory it kept from an earlier large picture where it has some of
// their size, and it keeps theirs once they go (reusableImage).
std::optional<QImage> decodeJpegDirect(
    std::FILE* file, int denominator, const MemoryBudget* keeper = nullptr);

// The same, shrunk to `size` (in the stored orientation, no larger than the decoded picture
// either way) by averaging the areas of the decoded pixels as the rows come: the picture is
// never held at its decoded size. Empty as decodeJpegDirect is.
std::optional<QImage> decodeJpegShrunk(std::FILE* file, int denominator, QSize size);

// `image` turned upright as an EXIF orientation asks.
QImage orientedImage(const QImage& image, QImageIOHandler::Transformations orientation);

} // namespace forms
