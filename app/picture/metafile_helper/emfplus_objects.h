// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/dib_image.h"
#include "app/picture/metafile_helper/record_reader.h"

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <optional>
#include <string>
#include <variant>

namespace metafile_helper {

// An EMF+ colour: 0xAARRGGBB.
QColor argb(std::uint32_t value);

// EMF+ units (world, display, pixel, point, inch, document, millimetre) in pixels at `dpi`.
double unitToPixels(std::uint32_t unit, double dpi);

struct PlusBrush
{
    QBrush brush;
    bool devicePattern = false; // a hatch: its pattern in output pixels, not scaled
};

struct PlusPen
{
    QPen pen; // its width in world units, 0 for one pixel
    std::uint32_t unit = 0;
    double width = 1;
};

// A region: an area in world units, or everywhere.
struct PlusRegion
{
    QPainterPath area;
    bool infinite = false;
};

// A bitmap decoded, or a metafile's bytes to play when drawn.
struct PlusImage
{
    QImage bitmap;
    std::string metafile;
};

struct PlusFont
{
    double emSize = 12;
    std::uint32_t unit = 3;
    std::uint32_t style = 0; // 1 bold, 2 italic, 4 underline, 8 strikeout
    QString family;
};

struct PlusStringFormat
{
    std::uint32_t flags = 0;
    std::uint32_t align = 0; // 0 near, 1 centre, 2 far
    std::uint32_t lineAlign = 0;
};

struct PlusImageAttributes
{ };

using PlusObject = std::variant<std::monostate, PlusBrush, PlusPen, QPainterPath, PlusRegion,
    PlusImage, PlusFont, PlusStringFormat, PlusImageAttributes>;

// Two regions combined: 0 replace, 1 intersect, 2 union, 3 xor, 4 exclude, 5 complement.
PlusRegion combineRegions(const PlusRegion& left, const PlusRegion& right, std::uint32_t mode);

// A coordinate from a file held within 2^24 of the origin (not a number: 0), so that no
// drawing overflows.
double heldCoordinate(double value);

// Reads one object of `type` (1 brush ... 8 image attributes) from its whole serialised bytes.
// Throws std::runtime_error when a field or count does not fit them; an image over `budget`
// or that its reader cannot decode stays empty.
PlusObject readPlusObject(std::uint32_t type, std::string_view bytes, DibBudget& budget);

// Points of a drawing record: compressed (16-bit integers), relative (7- or 15-bit steps
// from the point before) or 32-bit floats, as its flags say.
QPolygonF readPlusPoints(RecordReader& r, std::uint32_t count, std::uint16_t flags);
QRectF readPlusRect(RecordReader& r, bool compressed);
QRectF readRectF(RecordReader& r);

} // namespace metafile_helper
