// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace forms {

// The Windows bitmap family, decoded by our own code: BMP files, header-less DIBs (a clipboard
// dump), RLE4 and RLE8, icons and cursors. Everything here is a pure function of the bytes it
// is given, so it is safe on any thread. Every size and offset is checked against the bytes
// before anything is allocated; pixels are made straight in the screen's 32-bit formats
// (QImage::Format_RGB32, or Format_ARGB32_Premultiplied when the picture has alpha).
//
// Rules where files leave a choice: a palette index past the colour table draws black; pixels
// an RLE bitmap never writes (skipped by a delta or an early end) draw as its first colour
// (black without a palette), rows past the end of a cut file black (in an icon, its mask
// decides); a bit-field channel of any width is scaled to 8 bits as `v * 255 / max`, rounded.

// What the bytes hold, read from the headers only.
struct BitmapProbe
{
    QSize size; // the picture's size (an icon's chosen entry's own)
    qint64 extent = 0; // how many bytes from the start decoding reads at most
    bool reducible = false; // decodeBitmap can make 1/2, 1/4 and 1/8 of it directly
    // An icon entry that is a PNG: its bytes, for Qt's PNG reader (empty otherwise).
    QByteArrayView png;
};

// The kind of bitmap-family content the first bytes show: a file with a "BM" header, a DIB
// with none, or an icon or cursor directory.
enum class BitmapKind { None, File, Dib, Icon };
BitmapKind bitmapKind(QByteArrayView head);

// The headers read from `head`, the first bytes of `total` (the whole file's length), and checked;
// nullopt with `error` set when they cannot be used, and `overBound` (when given) set when that is
// because the picture claims more than maxPicturePixels. An icon's directory and entries may
// lie anywhere: give an icon file whole.
std::optional<BitmapProbe> probeBitmap(
    QByteArrayView head, qint64 total, QString* error, bool* overBound = nullptr);

// The picture in `data` (any BitmapKind) decoded at 1/`reduction` of its size (1, 2, 4 or 8;
// each output pixel the average of its block, the last blocks of a row or column partial).
// Only a reducible probe takes a reduction above 1. A null image with `error` set on failure;
// never throws. An icon entry that is a PNG gives a null image here: decode probe.png.
QImage decodeBitmap(QByteArrayView data, int reduction, QString* error);

// Reads up to `length` bytes at `offset` of a file into `into`; gives how many it read.
using BitmapReader = std::function<qint64(qint64 offset, char* into, qint64 length)>;

// As decodeBitmap, for a reducible bitmap (probeBitmap says so) of which only the first bytes,
// `head` of `total`, are in memory: its rows are read one at a time through `read`, so the
// file is never held whole.
QImage decodeBitmapRows(
    QByteArrayView head, qint64 total, const BitmapReader& read, int reduction, QString* error);

// A packed DIB as a metafile's bitmap records carry it: the info header, its masks and colour
// table, then the bits, with no file header. `bitsOffset`, when given, is where the bits start,
// counted from the start of `dib`; otherwise they follow the colour table. Refused (a null
// image, `error` set) over maxPicturePixels or when decoding would hold more than
// maxDecodeBytes. Thread-safe; never throws.
QImage decodePackedDib(
    QByteArrayView dib, std::optional<quint32> bitsOffset = std::nullopt, QString* error = nullptr);

} // namespace forms
