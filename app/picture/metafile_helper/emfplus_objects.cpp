// SPDX-License-Identifier: GPL-2.0-or-later
// The objects of EMF+ records (brushes, pens, paths, regions, images, fonts, string formats)
// read from their serialised bytes. Every count is checked against the bytes before
// anything is sized by it; images are counted against the file's budget before decoding.
#include "app/picture/metafile_helper/emfplus_objects.h"

#include "app/picture/bitmap_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace metafile_helper {

namespace {

// Caps both sides of an image at 65536, so the width times height taken from the budget is at most
// 2^32 and fits its 64-bit sum.
constexpr int maxImageSide = 1 << 16;

// Also raised for unknown brush, image and region types, for regions nested too deep and for
// failed allocations. Being [[noreturn]], it can end a switch default in a function that must
// return a value.
[[noreturn]] void badObject()
{
    throw std::runtime_error("an EMF+ object is shorter than its fields");
}

QTransform readMatrix(RecordReader& r)
{
    // Declarators in one declaration are evaluated left to right, which keeps the fields in file
    // order. Reads placed directly in the constructor's argument list would have no fixed order.
    const double m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32(), dx = r.f32(),
                 dy = r.f32();
    const QTransform m(m11, m12, m21, m22, dx, dy);
    // A determinant that is NaN or infinite turns the matrix into the identity. A singular matrix
    // has determinant 0, which is finite, so it is kept as it stands.
    return std::isfinite(m.determinant()) ? m : QTransform();
}

// A count of 32-bit items that must fit the bytes left.
std::uint32_t readCount(RecordReader& r, std::uint64_t itemSize)
{
    // The check comes before the count is handed back, so callers can size vectors and run loops
    // by it. `itemSize` is the bytes one item takes, 8 where a position and a colour belong
    // together.
    const std::uint32_t count = r.u32();
    r.require(count, itemSize);
    return count;
}

// Qt has one spread for the whole gradient, so the flipping modes 1 to 3 share the reflecting
// spread, and so does an unknown value.
QGradient::Spread spreadOf(std::uint32_t wrap)
{
    return wrap == 4 ? QGradient::PadSpread
        : wrap == 0  ? QGradient::RepeatSpread
                     : QGradient::ReflectSpread;
}

// Qt's nearest pattern for each hatch style.
Qt::BrushStyle hatchPattern(std::uint32_t style)
{
    // Indexed by the style number, so the order matters. Styles 6 to 17 run from sparse to dense,
    // which in Qt goes from Dense7Pattern down to Dense1Pattern.
    static constexpr Qt::BrushStyle first[] = { Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
        Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern, Qt::Dense7Pattern,
        Qt::Dense6Pattern, Qt::Dense6Pattern, Qt::Dense5Pattern, Qt::Dense5Pattern,
        Qt::Dense4Pattern, Qt::Dense4Pattern, Qt::Dense3Pattern, Qt::Dense3Pattern,
        Qt::Dense2Pattern, Qt::Dense2Pattern, Qt::Dense1Pattern };
    if (style < std::size(first))
        return first[style];
    switch (style) {
    case 18:
    case 20:
    case 22:
    case 30:
        return Qt::FDiagPattern;
    case 19:
    case 21:
    case 23:
    case 31:
        return Qt::BDiagPattern;
    case 24:
    case 26:
    case 28:
    case 33:
        return Qt::VerPattern;
    case 25:
    case 27:
    case 29:
    case 32:
        return Qt::HorPattern;
    case 39:
    case 41:
    case 43:
    case 46:
    case 48:
        return Qt::CrossPattern;
    case 38:
    case 40:
    case 44:
    case 51:
    case 52:
        return Qt::DiagCrossPattern;
    // Styles without a close Qt pattern, such as 34, and numbers past 52 get the half-covered
    // pattern.
    default:
        return Qt::Dense4Pattern;
    }
}

// A Qt pattern brush carries one colour and leaves the gaps to the painter, so both colours are
// drawn into a tile. Qt's patterns repeat every 8 pixels, which lets the 8 by 8 tile join without
// seams. A translucent `fore` is blended over `back`.
QBrush hatchBrush(std::uint32_t style, QColor fore, QColor back)
{
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(back);
    QPainter p(&tile);
    p.fillRect(tile.rect(), QBrush(fore, hatchPattern(style)));
    // The painter has to let go of the tile before the brush takes its copy.
    p.end();
    return QBrush(tile);
}

// Blend positions and colours or factors of a gradient, as stops between `start` and `end`.
QGradientStops readBlend(RecordReader& r, bool colors, QColor start, QColor end)
{
    // An entry takes 8 bytes, but the positions are stored together ahead of the colours or
    // factors. That is why there are two loops, and the first must finish before the second
    // starts.
    const std::uint32_t count = readCount(r, 8);
    std::vector<double> positions(count);
    for (auto& p : positions)
        p = std::clamp(double(r.f32()), 0.0, 1.0);
    QGradientStops stops;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (colors) {
            stops.append({ positions[i], argb(r.u32()) });
            continue;
        }
        const double f = std::clamp(double(r.f32()), 0.0, 1.0);
        // Moves a channel from its start towards its end value by the factor: from 0 to 200 with
        // factor 0.25 gives 50. Alpha is mixed the same way.
        const auto mix = [f](int a, int b) { return int(std::lround(a + (b - a) * f)); };
        stops.append({ positions[i],
            QColor(mix(start.red(), end.red()), mix(start.green(), end.green()),
                mix(start.blue(), end.blue()), mix(start.alpha(), end.alpha())) });
    }
    // Qt expects stops in ascending order. The stable sort keeps stops at the same position in
    // file order, so a sharp colour edge does not swap its sides.
    std::stable_sort(stops.begin(), stops.end(),
        [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
    return stops;
}

// Which optional data a gradient brush carries (its focus scales, last, are not read).
constexpr std::uint32_t dataPath = 0x01, dataTransform = 0x02, dataPresetColors = 0x04,
                        dataBlendH = 0x08, dataBlendV = 0x10;

// The fixed fields come first, then the optional parts in this order: the transform, then preset
// colours or blend factors. A flag decides whether its bytes are there at all, so a part cannot be
// read without testing its flag.
QBrush linearGradient(RecordReader& r)
{
    const std::uint32_t flags = r.u32();
    const std::uint32_t wrap = r.u32();
    const QRectF box = readRectF(r);
    const QColor start = argb(r.u32()), end = argb(r.u32());
    // Two 32-bit fields that are not used, passed over so that the optional data starts at the
    // right byte.
    r.skip(8);
    QTransform transform;
    if (flags & dataTransform)
        transform = readMatrix(r);
    // The gradient runs from the left to the right side of the box. Another direction comes from
    // the brush transform set at the end.
    QLinearGradient gradient(box.topLeft(), box.topRight());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    if (flags & dataPresetColors)
        gradient.setStops(readBlend(r, true, start, end));
    else if (flags & (dataBlendH | dataBlendV)) {
        // The factors blend between the two end colours, unlike preset colours, which replace
        // them.
        const QGradientStops stops = readBlend(r, false, start, end);
        // An empty list would wipe out the two end colours set above, so it is ignored.
        if (!stops.isEmpty())
            gradient.setStops(stops);
    }
    gradient.setSpread(spreadOf(wrap));
    QBrush brush(gradient);
    brush.setTransform(transform);
    return brush;
}

QPainterPath readPath(RecordReader& r);

// Qt has no gradient that follows a free outline. The boundary is reduced to its bounding box, and
// a radial gradient is stretched into an ellipse to fit it.
QBrush pathGradient(RecordReader& r)
{
    const std::uint32_t flags = r.u32();
    const std::uint32_t wrap = r.u32();
    const QColor centre = argb(r.u32());
    // Read in its own statement because x comes before y in the file and the order of constructor
    // arguments is not fixed. The same is done for the boundary points below.
    const double cx = heldCoordinate(r.f32());
    const QPointF middle(cx, heldCoordinate(r.f32()));
    // The radial gradient has a single outer colour, so the first surrounding colour is kept. The
    // others are still read to reach the boundary data. With a count of 0 the outer colour equals
    // the centre.
    const std::uint32_t surrounding = readCount(r, 4);
    QColor outer = centre;
    for (std::uint32_t i = 0; i < surrounding; ++i) {
        const QColor c = argb(r.u32());
        if (i == 0)
            outer = c;
    }
    QRectF bounds;
    if (flags & dataPath) {
        const std::uint32_t size = r.u32();
        // The path gets a reader over its own bytes, so it cannot run on into the transform or
        // blend that follows.
        RecordReader inner(r.bytes(size));
        bounds = readPath(inner).boundingRect();
    } else {
        const std::uint32_t count = readCount(r, 8);
        QPolygonF points;
        for (std::uint32_t i = 0; i < count; ++i) {
            const double x = heldCoordinate(r.f32());
            points << QPointF(x, heldCoordinate(r.f32()));
        }
        bounds = points.boundingRect();
    }
    QTransform transform;
    if (flags & dataTransform)
        transform = readMatrix(r);
    // The boundary drawn as the ellipse through its box's corners around the centre.
    const double rx
        = std::max(std::abs(bounds.left() - middle.x()), std::abs(bounds.right() - middle.x()));
    const double ry
        = std::max(std::abs(bounds.top() - middle.y()), std::abs(bounds.bottom() - middle.y()));
    // The lower bound keeps the scale below from dividing by zero when the boundary collapses onto
    // the centre.
    const double radius = std::max(1e-6, std::max(rx, ry));
    QRadialGradient gradient(middle, radius);
    gradient.setColorAt(0, centre);
    gradient.setColorAt(1, outer);
    if (flags & dataPresetColors) {
        // Positions count from the boundary inwards.
        QGradientStops stops = readBlend(r, true, outer, centre);
        // Turns the positions round to count from the centre: 0, 0.3, 1 become 1, 0.7, 0. The
        // reverse that follows makes them ascending again, as 0, 0.7, 1.
        for (auto& s : stops)
            s.first = 1 - s.first;
        std::reverse(stops.begin(), stops.end());
        if (!stops.isEmpty())
            gradient.setStops(stops);
    }
    // Repeating would draw further rings outside the ellipse. Padding carries on the outer colour
    // instead.
    gradient.setSpread(
        spreadOf(wrap) == QGradient::RepeatSpread ? QGradient::PadSpread : spreadOf(wrap));
    QBrush brush(gradient);
    // Elliptical where the boundary is not square.
    QTransform shape;
    // For a box 100 wide and 40 high with its centre in the middle, rx is 50, ry is 20 and the
    // radius is 50, so the circle is scaled by 1 and 0.4. The two translations keep the centre in
    // place.
    if (rx > 0 && ry > 0 && rx != ry) {
        shape.translate(middle.x(), middle.y());
        shape.scale(rx / radius, ry / radius);
        shape.translate(-middle.x(), -middle.y());
    }
    // In Qt the left factor applies first: the circle is shaped into the ellipse, then the brush's
    // own transform acts on it.
    brush.setTransform(shape * transform);
    return brush;
}

PlusImage readImage(RecordReader& r, DibBudget& budget);

// The flag beside the brush is true for a hatch and false for the other kinds.
PlusBrush readBrush(RecordReader& r, DibBudget& budget)
{
    r.skip(4); // version
    const std::uint32_t type = r.u32();
    switch (type) {
    case 0:
        return { QBrush(argb(r.u32())), false };
    case 1: {
        const std::uint32_t style = r.u32();
        const QColor fore = argb(r.u32());
        return { hatchBrush(style, fore, argb(r.u32())), true };
    }
    case 2: { // texture
        const std::uint32_t flags = r.u32();
        r.skip(4); // wrap: tiled
        QTransform transform;
        if (flags & dataTransform)
            transform = readMatrix(r);
        // A texture with no bytes left for an image paints nothing, and is not treated as an
        // error.
        if (r.left() == 0)
            return { QBrush(Qt::NoBrush), false };
        const PlusImage image = readImage(r, budget);
        // The bitmap is null when the image is a metafile, could not be decoded or went over the
        // budget. A mid grey then stands in, so the shape stays visible.
        if (image.bitmap.isNull())
            return { QBrush(QColor(128, 128, 128)), false };
        QBrush brush(image.bitmap);
        brush.setTransform(transform);
        return { brush, false };
    }
    case 3:
        return { pathGradient(r), false };
    case 4:
        return { linearGradient(r), false };
    default:
        badObject();
    }
}

// The codes 0x11 and 0x12 are anchor forms of the square and round caps and are drawn as those.
// Caps with no Qt counterpart come out flat.
Qt::PenCapStyle capOf(std::int32_t cap)
{
    switch (cap) {
    case 1:
    case 0x11:
        return Qt::SquareCap;
    case 2:
    case 0x12:
        return Qt::RoundCap;
    default:
        return Qt::FlatCap;
    }
}

// The optional pen fields follow one another in the order of these bits, and `readPen` tests the
// flags in that order.
constexpr std::uint32_t penTransform = 0x01, penStartCap = 0x02, penEndCap = 0x04, penJoin = 0x08,
                        penMiterLimit = 0x10, penLineStyle = 0x20, penDashCap = 0x40,
                        penDashOffset = 0x80, penDashes = 0x100, penAlignment = 0x200,
                        penCompound = 0x400, penCustomStart = 0x800, penCustomEnd = 0x1000;

// The pen's brush comes last, after the optional fields. A field that is present must therefore be
// consumed even when its value is not used, or the brush would be read from the wrong byte. Width
// and unit are returned beside the QPen, whose own width is not set here.
PlusPen readPen(RecordReader& r, DibBudget& budget)
{
    r.skip(8); // version, type
    const std::uint32_t flags = r.u32();
    PlusPen plus;
    plus.unit = r.u32();
    plus.width = r.f32();
    if (!std::isfinite(plus.width) || plus.width < 0)
        plus.width = 0;
    QPen& pen = plus.pen;
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // The square root of the determinant is the mean scale: a matrix scaling by 2 and 8 has
    // determinant 16 and makes the pen 4 times as wide. The result is held to 2^24.
    if (flags & penTransform)
        // The pen's own shape transform: drawn round, as wide as the area it scales by.
        plus.width = std::min(
            plus.width * std::sqrt(std::abs(readMatrix(r).determinant())), double(1 << 24));
    if (flags & penStartCap)
        pen.setCapStyle(capOf(r.s32()));
    if (flags & penEndCap) {
        const auto cap = capOf(r.s32());
        // A QPen has one cap style for both ends. The start cap wins, and the end cap counts when
        // no start cap was given.
        if (!(flags & penStartCap))
            pen.setCapStyle(cap);
    }
    if (flags & penJoin) {
        const std::uint32_t join = r.u32();
        pen.setJoinStyle(join == 1 ? Qt::BevelJoin : join == 2 ? Qt::RoundJoin : Qt::MiterJoin);
    }
    if (flags & penMiterLimit) {
        const double limit = r.f32();
        if (std::isfinite(limit) && limit >= 0)
            pen.setMiterLimit(limit);
    }
    std::int32_t style = 0;
    if (flags & penLineStyle)
        style = r.s32();
    if (flags & penDashCap)
        r.skip(4);
    double dashOffset = 0;
    if (flags & penDashOffset)
        dashOffset = r.f32();
    QList<qreal> dashes;
    if (flags & penDashes) {
        const std::uint32_t count = readCount(r, 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            const double d = r.f32();
            // Zero, negative and non-finite lengths become a tiny dash instead of being dropped.
            // Dropping one would swap dashes and gaps from there on.
            dashes << (std::isfinite(d) && d > 0 ? std::min(d, 1e4) : 1e-3);
        }
    }
    if (flags & penAlignment)
        r.skip(4);
    if (flags & penCompound)
        r.skip(std::size_t(readCount(r, 4)) * 4);
    // Custom caps begin with their size in bytes, so they can be passed over without being
    // understood.
    if (flags & penCustomStart)
        r.skip(r.u32());
    if (flags & penCustomEnd)
        r.skip(r.u32());
    // Solid, dash, dot, dash-dot, dash-dot-dot; 5: the lengths given.
    static constexpr Qt::PenStyle styles[]
        = { Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine };
    // Qt takes a dash pattern as pairs of dash and gap. A custom list that is empty or odd in
    // length, like an unknown style, leaves the pen solid.
    if (style >= 0 && std::size_t(style) < std::size(styles))
        pen.setStyle(styles[style]);
    else if (style == 5 && dashes.size() >= 2 && dashes.size() % 2 == 0)
        pen.setDashPattern(dashes);
    // Setting an offset makes Qt switch the pen to a custom dash style, so a solid pen must be
    // left alone.
    if (std::isfinite(dashOffset) && pen.style() != Qt::SolidLine)
        pen.setDashOffset(std::clamp(dashOffset, -1e4, 1e4));
    pen.setBrush(readBrush(r, budget).brush);
    return plus;
}

// EMF+ small integers of relative points: 7 bits in one byte, or 15 bits in two (the first
// byte's top bit set).
double readRelative(RecordReader& r)
{
    // Both forms are two's complement. In one byte 0x05 is 5 and 0x7F is 127 - 128 = -1, a range
    // of -64 to 63. In two bytes 0x81 0x00 is 256 and 0xFF 0xFF is -1, a range of -16384 to 16383.
    const std::uint8_t first = r.u8();
    if ((first & 0x80) == 0)
        return (first & 0x40) ? int(first) - 0x80 : int(first);
    const int value = (first & 0x7F) << 8 | r.u8();
    return (value & 0x4000) ? value - 0x8000 : value;
}

constexpr std::uint16_t pointsCompressed = 0x4000, pointsRelative = 0x0800, typesRunLength = 0x1000;

// The points are stored together first and their types after them, so both lists are read in full
// before the path is built.
QPainterPath readPath(RecordReader& r)
{
    r.skip(4); // version
    const std::uint32_t count = r.u32();
    const std::uint32_t flags = r.u32();
    // The smallest a point and its type can be: two bytes and one (run-length types: less).
    r.require(count, (flags & pointsRelative) ? 2 : (flags & pointsCompressed) ? 4 : 8);
    const QPolygonF points = readPlusPoints(r, count, std::uint16_t(flags));
    std::vector<std::uint8_t> types;
    types.reserve(count);
    if (flags & typesRunLength) {
        while (types.size() < count) {
            // The low six bits give the run's length. A run of 0 adds no types but still uses up
            // its two bytes.
            const std::uint8_t run = r.u8() & 0x3F;
            const std::uint8_t type = r.u8();
            // The last run is cut to what is still needed. With 5 points, runs of 3 and 4 add 3
            // and 2 types, so `types` ends up exactly as long as `points`.
            types.insert(types.end(), std::min<std::size_t>(run, count - types.size()), type);
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i)
            types.push_back(r.u8());
    }
    QPainterPath path;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int kind = types[i] & 0x07;
        // The first point starts a subpath whatever its type says, since a line or curve needs a
        // point to start from.
        if (kind == 0 || path.elementCount() == 0) {
            path.moveTo(points[i]);
        } else if (kind == 3 && i + 2 < count) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            // Moves on to the curve's last point, so the close flag tested below is that point's.
            // Curve points without two more after them are joined by lines instead.
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        if (types[i] & 0x80)
            path.closeSubpath();
    }
    return path;
}

constexpr int maxRegionDepth = 64;

// The tree is stored with the operator before its operands, and recursion follows it. The depth
// limit bounds the stack that nested operators can use.
PlusRegion readRegionNode(RecordReader& r, int depth)
{
    if (depth > maxRegionDepth)
        badObject();
    const std::uint32_t type = r.u32();
    switch (type) {
    case 0x10000000: {
        QPainterPath area;
        // Normalising lets a rectangle with negative width or height cover the same area as its
        // positive form.
        area.addRect(readRectF(r).normalized());
        return { area, false };
    }
    case 0x10000001: {
        const std::uint32_t size = r.u32();
        RecordReader inner(r.bytes(size));
        return { readPath(inner), false };
    }
    case 0x10000002:
        return {};
    case 0x10000003:
        return { {}, true };
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        const PlusRegion left = readRegionNode(r, depth + 1);
        const PlusRegion right = readRegionNode(r, depth + 1);
        // The operator node types 1 to 5 are the same numbers as the modes of `combineRegions`, so
        // the type is passed on unchanged. Left must be read before right, as the subtracting
        // modes depend on it.
        return combineRegions(left, right, type);
    }
    default:
        badObject();
    }
}

// A bitmap's pixel rows in one of the formats GDI+ writes: indexed with a palette, 16, 24
// or 32 bits.
QImage readPixels(RecordReader& r, int width, int height, int stride, std::uint32_t format)
{
    // The second byte of the format is the bits per pixel: 0x00030803 gives 8. The flag 0x00010000
    // tells that a palette stands before the rows.
    const int bits = int((format >> 8) & 0xFF);
    std::vector<QRgb> palette;
    if (format & 0x00010000) {
        r.skip(4); // palette flags
        const std::uint32_t count = readCount(r, 4);
        for (std::uint32_t i = 0; i < count; ++i)
            palette.push_back(argb(r.u32()).rgba());
    }
    // Rounded up to whole bytes: 10 pixels of 1 bit need 2 bytes. The stride may be longer, in
    // which case the padding is passed over, but a shorter, zero or negative one gives a null
    // image.
    const std::uint64_t rowBytes = (std::uint64_t(width) * std::uint64_t(bits) + 7) / 8;
    if (bits == 0 || stride <= 0 || std::uint64_t(stride) < rowBytes)
        return {};
    // The rows must be there before an image of this size is allocated.
    r.require(std::uint64_t(height), std::uint64_t(stride));
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const std::string_view all = r.bytes(std::size_t(stride) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(all.data())
            + std::size_t(y) * std::size_t(stride);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::size_t x = 0; x < std::size_t(width); ++x) {
            QRgb c = qRgb(0, 0, 0);
            switch (format) {
            case 0x00030101: // 1, 4 and 8 bits indexed
            case 0x00030402:
            case 0x00030803: {
                const std::size_t bit = x * std::size_t(bits);
                // Pixels are packed from the high bits down. With 4 bits, pixel 0 is shifted by 4
                // and gives the high half of the byte, while pixel 1 starts at bit 4, is shifted
                // by 0 and gives the low half.
                const int index = (row[bit / 8] >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1);
                c = std::size_t(index) < palette.size() ? palette[std::size_t(index)]
                                                        : qRgb(0, 0, 0);
                break;
            }
            case 0x00021005: { // RGB 555
                // The low byte comes first. A 5-bit channel is stretched to 8 bits by 255 / 31, so
                // 31 becomes 255 and 16 becomes 131.
                const int v = row[2 * x] | row[2 * x + 1] << 8;
                c = qRgb((v >> 10 & 31) * 255 / 31, (v >> 5 & 31) * 255 / 31, (v & 31) * 255 / 31);
                break;
            }
            case 0x00021006: { // RGB 565
                const int v = row[2 * x] | row[2 * x + 1] << 8;
                c = qRgb((v >> 11 & 31) * 255 / 31, (v >> 5 & 63) * 255 / 63, (v & 31) * 255 / 31);
                break;
            }
            case 0x00061007: { // ARGB 1555
                const int v = row[2 * x] | row[2 * x + 1] << 8;
                c = qRgba((v >> 10 & 31) * 255 / 31, (v >> 5 & 31) * 255 / 31, (v & 31) * 255 / 31,
                    (v & 0x8000) ? 255 : 0);
                break;
            }
            case 0x00021808: // RGB 24
                // The bytes are stored as blue, green, red, hence the reversed indices here and in
                // the 32-bit formats.
                c = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            case 0x00022009: // RGB 32
                c = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                break;
            case 0x0026200A: // ARGB 32
                c = qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
                break;
            case 0x000E200B: // premultiplied ARGB 32
                // The target image holds plain ARGB, so the colours are divided by their alpha
                // again.
                c = qUnpremultiply(
                    qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]));
                break;
            default:
                // Other formats are met at the first pixel and give a null image, not a partly
                // filled one.
                return {};
            }
            out[x] = c;
        }
    }
    return image;
}

// A compressed image (PNG, JPEG, GIF, TIFF, BMP...) through the bitmap family's decoder or
// Qt's readers, its size counted first.
QImage readCompressed(std::string_view data, DibBudget& budget)
{
    // Wraps the record's bytes without copying them. They have to stay alive while decoding runs,
    // which they do because the wrapper stays local to this call.
    const QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
    if (forms::bitmapKind(bytes) == forms::BitmapKind::File) {
        QString error;
        const auto probe = forms::probeBitmap(bytes, bytes.size(), &error);
        if (!probe
            || !budget.take(
                std::uint64_t(probe->size.width()) * std::uint64_t(probe->size.height())))
            return {};
        return forms::decodeBitmap(bytes, 1, &error);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asks for the size ahead of decoding, so an oversized image is refused before its pixels are
    // allocated. A reader that cannot tell the size leads to a null image.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxImageSide || size.height() > maxImageSide
        || !budget.take(std::uint64_t(size.width()) * std::uint64_t(size.height())))
        return {};
    return reader.read();
}

PlusImage readImage(RecordReader& r, DibBudget& budget)
{
    r.skip(4); // version
    const std::uint32_t type = r.u32();
    PlusImage image;
    if (type == 1) {
        const std::int32_t width = r.s32(), height = r.s32(), stride = r.s32();
        const std::uint32_t format = r.u32();
        const std::uint32_t kind = r.u32();
        if (width <= 0 || height <= 0 || width > maxImageSide || height > maxImageSide)
            return image;
        if (kind == 1) {
            // Compressed data has no length of its own and takes what is left, so nothing can
            // follow the image in its object.
            image.bitmap = readCompressed(r.bytes(r.left()), budget);
        } else if (budget.take(std::uint64_t(width) * std::uint64_t(height))) {
            image.bitmap = readPixels(r, width, height, stride, format);
        }
    } else if (type == 2) {
        r.skip(4); // the metafile's kind: told by its bytes
        const std::uint32_t size = r.u32();
        // Copied into a string, so the metafile does not depend on the record's bytes afterwards.
        image.metafile = std::string(r.bytes(size));
    } else {
        badObject();
    }
    return image;
}

PlusFont readFont(RecordReader& r)
{
    r.skip(4);
    PlusFont font;
    font.emSize = r.f32();
    font.unit = r.u32();
    font.style = r.u32();
    r.skip(4);
    const std::uint32_t length = r.u32();
    // The length counts UTF-16 units of two bytes, not characters.
    r.require(length, 2);
    for (std::uint32_t i = 0; i < length; ++i)
        font.family.append(QChar(r.u16()));
    if (!std::isfinite(font.emSize) || font.emSize < 0)
        font.emSize = 0;
    return font;
}

// Reads the leading fields and leaves the rest. Nothing is read after it, as `readPlusObject`
// makes a new reader for each object.
PlusStringFormat readStringFormat(RecordReader& r)
{
    r.skip(4);
    PlusStringFormat format;
    format.flags = r.u32();
    r.skip(4); // language
    format.align = r.u32();
    format.lineAlign = r.u32();
    return format;
}

} // namespace

QColor argb(std::uint32_t value)
{
    // The top byte is alpha: 0x80FF0000 is half-transparent red. `fromRgba` is needed because
    // QColor's constructor from a QRgb ignores the alpha.
    return QColor::fromRgba(value);
}

// Gives the pixels in one unit of points, inches, 1/300 inch or millimetres. At 96 dpi a point is
// 96 / 72, about 1.33 pixels.
double unitToPixels(std::uint32_t unit, double dpi)
{
    switch (unit) {
    case 3:
        return dpi / 72;
    case 4:
        return dpi;
    case 5:
        return dpi / 300;
    case 6:
        return dpi / 25.4;
    default: // world, display and pixel
        return 1;
    }
}

PlusRegion combineRegions(const PlusRegion& left, const PlusRegion& right, std::uint32_t mode)
{
    if (mode == 0)
        return right;
    // An infinite region has no path to work on. Intersection and union are settled by the flags
    // alone, while the other modes swap infinity for a huge square and call again. Both flags are
    // then false, so the second call does not come back here.
    if (left.infinite || right.infinite) {
        // Everywhere with a part taken out or added: as the largest area a coordinate holds.
        if (mode == 1)
            return left.infinite ? right : left;
        if (mode == 2)
            return { {}, true };
        QPainterPath everywhere;
        // Passing a value far beyond the limit yields the limit itself, so the square follows
        // `heldCoordinate` if that changes.
        const double most = heldCoordinate(1e300);
        everywhere.addRect(QRectF(QPointF(-most, -most), QPointF(most, most)));
        return combineRegions({ left.infinite ? everywhere : left.area, false },
            { right.infinite ? everywhere : right.area, false }, mode);
    }
    switch (mode) {
    case 1:
        return { left.area.intersected(right.area), false };
    case 2:
        return { left.area.united(right.area), false };
    case 3:
        return { left.area.united(right.area).subtracted(left.area.intersected(right.area)),
            false };
    case 4: // left less right
        return { left.area.subtracted(right.area), false };
    case 5: // right less left
        return { right.area.subtracted(left.area), false };
    default:
        return right;
    }
}

// The type picks the reader, and the result tells the caller which kind was read. An unknown type
// gives an empty result, while damaged bytes of a known type throw.
PlusObject readPlusObject(std::uint32_t type, std::string_view bytes, DibBudget& budget)
{
    RecordReader r(bytes);
    try {
        switch (type) {
        case 1:
            return readBrush(r, budget);
        case 2:
            return readPen(r, budget);
        case 3:
            return readPath(r);
        case 4:
            // The node count is not needed, since the tree itself shows where it ends.
            r.skip(8); // version, node count
            return readRegionNode(r, 0);
        case 5:
            return readImage(r, budget);
        case 6:
            return readFont(r);
        case 7:
            return readStringFormat(r);
        case 8:
            return PlusImageAttributes {};
        default:
            return std::monostate {};
        }
    } catch (const std::bad_alloc&) {
        // A failed allocation is reported like a damaged object, so callers need not treat it
        // separately.
        badObject();
    }
}

double heldCoordinate(double value)
{
    constexpr double most = 1 << 24;
    // NaN is tested first because clamp would let it through. Infinities become plus or minus
    // 2^24, so sums and differences of coordinates stay finite.
    return std::isnan(value) ? 0 : std::clamp(value, -most, most);
}

QRectF readRectF(RecordReader& r)
{
    const double x = heldCoordinate(r.f32()), y = heldCoordinate(r.f32()),
                 w = heldCoordinate(r.f32()), h = heldCoordinate(r.f32());
    return QRectF(x, y, w, h);
}

QRectF readPlusRect(RecordReader& r, bool compressed)
{
    if (!compressed)
        return readRectF(r);
    // Signed 16-bit values lie far inside the coordinate limit and need no holding.
    const double x = r.s16(), y = r.s16(), w = r.s16(), h = r.s16();
    return QRectF(x, y, w, h);
}

QPolygonF readPlusPoints(RecordReader& r, std::uint32_t count, std::uint16_t flags)
{
    // Checks the smallest size the points can have before memory is reserved for them. Relative
    // points are tested first here and in the loop, so that flag wins if both are set.
    r.require(count, (flags & pointsRelative) ? 1 : (flags & pointsCompressed) ? 4 : 8);
    QPolygonF points;
    points.reserve(qsizetype(count));
    QPointF last;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (flags & pointsRelative) {
            const double dx = readRelative(r);
            // Steps add up from the origin: (5, 5) and then (-1, 2) give the points (5, 5) and (4,
            // 7). The running sum is held as well, so a long list of steps cannot leave the
            // coordinate range.
            last += QPointF(dx, readRelative(r));
            last = QPointF(heldCoordinate(last.x()), heldCoordinate(last.y()));
            points << last;
        } else if (flags & pointsCompressed) {
            const double x = r.s16();
            points << QPointF(x, r.s16());
        } else {
            const double x = heldCoordinate(r.f32());
            points << QPointF(x, heldCoordinate(r.f32()));
        }
    }
    return points;
}

} // namespace metafile_helper
