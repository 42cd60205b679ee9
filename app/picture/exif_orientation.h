// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QImageIOHandler>

namespace forms {

// The EXIF orientation of a picture file: the flips and quarter turn that show it upright.
// Read from a JPEG's APP1 segment, a PNG's eXIf chunk or a WebP's EXIF chunk, whatever integer
// type the tag is stored as (BYTE, SHORT, LONG and their signed forms). None when the file
// carries no orientation, or one that cannot be read. The device's position is kept.
QImageIOHandler::Transformations fileOrientation(QIODevice& file, QByteArrayView format);

// The orientation tag of an EXIF block's TIFF structure (from its "II" or "MM" byte order).
QImageIOHandler::Transformations tiffOrientation(QByteArrayView tiff);

} // namespace forms
