// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/gdi_canvas.h"

#include "app/picture/metafile_helper/cut_geometry.h"
#include "app/picture/metafile_helper/gdi_text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace metafile_helper {

namespace {

constexpr std::uint32_t stockBase = 0x80000000;
constexpr std::size_t maxSavedContexts = 4096;

// Pen style bits.
constexpr std::uint32_t penStyleMask = 0x0F;
constexpr std::uint32_t penNull = 5;
constexpr std::uint32_t endCapMask = 0x0F00;
constexpr std::uint32_t joinMask = 0xF000;
constexpr std::uint32_t penTypeMask = 0x000F0000;
constexpr std::uint32_t penGeometric = 0x00010000;

// ExtTextOut options and text alignment.
constexpr std::uint32_t etoOpaque = 0x2;
constexpr std::uint32_t etoClipped = 0x4;
constexpr std::uint32_t taUpdateCp = 0x1;
constexpr std::uint32_t taRight = 0x2;
constexpr std::uint32_t taCenter = 0x6;
constexpr std::uint32_t taBottom = 0x8;
constexpr std::uint32_t taBaseline = 0x18;

// GDI draws a line through the pixels whose corner its coordinates name; Qt through those
// whose edge they name.
constexpr QPointF strokeOffset(0.5, 0.5);

// Region combination modes.
constexpr int rgnAnd = 1, rgnOr = 2, rgnXor = 3, rgnDiff = 4, rgnCopy = 5;

GdiObject stockObject(std::uint32_t index)
{
    const auto brush = [](GdiBrush::Kind kind, QColor color) {
        GdiBrush b;
        b.kind = kind;
        b.color = color;
        return b;
    };
    const auto pen = [](std::uint32_t style, QColor color) {
        return GdiPen { style, 0, color, {} };
    };
    switch (index) {
    case 0:
        return brush(GdiBrush::Kind::Solid, Qt::white);
    case 1:
        return brush(GdiBrush::Kind::Solid, QColor(192, 192, 192));
    case 2:
        return brush(GdiBrush::Kind::Solid, QColor(128, 128, 128));
    case 3:
        return brush(GdiBrush::Kind::Solid, QColor(64, 64, 64));
    case 4:
        return brush(GdiBrush::Kind::Solid, Qt::black);
    case 5:
        return brush(GdiBrush::Kind::Null, Qt::black);
    case 6:
        return pen(0, Qt::white);
    case 7:
        return pen(0, Qt::black);
    case 8:
        return pen(penNull, Qt::black);
    case 18:
        return brush(GdiBrush::Kind::Solid, Qt::white);
    case 19:
        return pen(0, Qt::black);
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17: {
        GdiFont font;
        font.face = index == 10 || index == 11 || index == 16 ? QStringLiteral("Courier New")
                                                              : QStringLiteral("Arial");
        font.height = 16;
        return font;
    }
    default:
        return std::monostate {};
    }
}

Qt::BrushStyle hatchStyle(std::uint32_t hatch)
{
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

// Text of a script written right to left, or whose letters join or combine, is ordered and
// shaped as one run, as GDI's language support does with it: its advances come in the order
// of the characters, not of their places, and its letters alone are not its glyphs.
bool laidOutAsRun(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const QChar::Direction direction = c.direction();
        const QChar::Script script = c.script();
        return direction == QChar::DirR || direction == QChar::DirAL
            || (script >= QChar::Script_Syriac && script <= QChar::Script_Myanmar)
            || script == QChar::Script_Khmer;
    });
}

// A polygon of output pixels as a region, over the rows the picture shows and as many above
// and below it, which an offset of the clip can bring in. Qt makes no region of a polygon over
// 100,000 rows tall (it leaves it empty, and loses the memory it took), and takes time for each
// row: the polygon is cut to those rows, in bands within Qt's bound.
QRegion polygonRegion(const QPolygonF& polygon, Qt::FillRule rule, int height)
{
    constexpr int band = 1 << 16;
    constexpr double reach = 1 << 25;
    QRegion region;
    for (int top = -height; top < 2 * height; top += band) {
        const QPolygonF part = cutPolygon(polygon,
            QRectF(QPointF(-reach, top), QPointF(reach, std::min(top + band, 2 * height))));
        if (part.size() >= 3)
            region += QRegion(part.toPolygon(), rule);
    }
    return region;
}

} // namespace

QRect pixelRect(const QRectF& box)
{
    static constexpr double most = 1 << 24;
    const auto held = [](double v) { return std::isfinite(v) ? std::clamp(v, -most, most) : 0.0; };
    const QRectF n = box.normalized();
    return QRectF(
        QPointF(held(n.left()), held(n.top())), QPointF(held(n.right()), held(n.bottom())))
        .toAlignedRect();
}

QColor colorRef(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

const std::vector<QRgb>& GdiCanvas::paletteColors() const
{
    const GdiObject* chosen = object(dc_.palette);
    const auto* palette = chosen ? std::get_if<GdiPalette>(chosen) : nullptr;
    return palette ? palette->colors : systemColors();
}

const std::vector<QRgb>& GdiCanvas::systemColors()
{
    static const std::vector<QRgb> colors { 0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
        0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
        0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF };
    return colors;
}

void GdiCanvas::setPaletteEntries(
    std::uint32_t index, std::size_t start, const std::vector<QRgb>& colors)
{
    auto* palette = index < objects_.size() ? std::get_if<GdiPalette>(&objects_[index]) : nullptr;
    if (!palette || start >= palette->colors.size())
        return;
    const std::size_t count = std::min(colors.size(), palette->colors.size() - start);
    std::copy_n(colors.begin(), count, palette->colors.begin() + qsizetype(start));
}

void GdiCanvas::resizePalette(std::uint32_t index, std::size_t count)
{
    auto* palette = index < objects_.size() ? std::get_if<GdiPalette>(&objects_[index]) : nullptr;
    // A palette's entries are counted in sixteen bits.
    if (palette && count <= 0xFFFF)
        palette->colors.resize(count, qRgb(0, 0, 0));
}

GdiCanvas::GdiCanvas(QPainter& painter, QTransform deviceToOutput, double outputWidth,
    QSizeF unitsPerMm, std::size_t objects, DibBudget& budget)
    : painter_(painter)
    , base_(painter.transform())
    , outerClip_(painter.hasClipping() ? std::optional(painter.clipPath()) : std::nullopt)
    , deviceToOutput_(deviceToOutput)
    , outputWidth_(outputWidth)
    , unitsPerMm_(unitsPerMm)
    , objects_(objects)
    , dibBudget_(budget)
{
    updateTransform();
}

void GdiCanvas::updateTransform()
{
    toOutput_ = pageToOutput() * layoutMirror();
}

QTransform GdiCanvas::layoutMirror() const
{
    if (!mirrored())
        return {};
    // GDI mirrors a device pixel x onto width - 1 - x: one device pixel, in output pixels,
    // stands for that one.
    const double pixel = std::abs(deviceToOutput_.m11());
    return QTransform(-1, 0, 0, 1, outputWidth_ - pixel, 0);
}

void GdiCanvas::setLayout(std::uint32_t layout)
{
    dc_.layout = layout;
    updateTransform();
    applyBrushOrigin();
}

void GdiCanvas::setBrushOrigin(QPointF deviceOrigin)
{
    dc_.brushOrigin = deviceOrigin;
    applyBrushOrigin();
}

void GdiCanvas::applyBrushOrigin()
{
    // The painter draws fills in output pixels, where its brushes start at its origin.
    const QPointF origin = dc_.brushOrigin ? deviceToOutput().map(*dc_.brushOrigin) : QPointF();
    if (painter_.brushOrigin() != origin)
        painter_.setBrushOrigin(origin);
}

QTransform GdiCanvas::pageToOutput() const
{
    if (windowFrame_ && viewportFrame_) {
        // The window maps onto the viewport, and the viewport the file set first fills the
        // frame.
        const QSizeF w = dc_.windowExt, v = dc_.viewportExt, f = viewportFrame_->size();
        const double sx = w.width() != 0 ? v.width() / w.width() : 1;
        const double sy = w.height() != 0 ? v.height() / w.height() : 1;
        const QTransform page(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
            dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
        QTransform frame;
        frame.scale(f.width() != 0 ? windowFrame_->width() / f.width() : 1,
            f.height() != 0 ? windowFrame_->height() / f.height() : 1);
        frame.translate(-viewportFrame_->left(), -viewportFrame_->top());
        return page * frame;
    }
    if (windowFrame_) {
        // The window fills the frame; a viewport origin moves it by window units.
        const QSizeF ext = dc_.windowExt;
        const double sx = ext.width() != 0 ? windowFrame_->width() / ext.width() : 1;
        const double sy = ext.height() != 0 ? windowFrame_->height() / ext.height() : 1;
        const QPointF from = dc_.windowOrg - dc_.viewportOrg;
        return QTransform(sx, 0, 0, sy, -from.x() * sx, -from.y() * sy);
    }
    QSizeF window = dc_.windowExt;
    QSizeF viewport = dc_.viewportExt;
    const double mmX = unitsPerMm_.width();
    const double mmY = unitsPerMm_.height();
    // Logical units per millimetre of the metric modes; y grows upwards in them.
    const auto metric = [&](double perMm) {
        window = QSizeF(perMm, perMm);
        viewport = QSizeF(mmX, -mmY);
    };
    switch (dc_.mapMode) {
    case 2:
        metric(10);
        break; // MM_LOMETRIC
    case 3:
        metric(100);
        break; // MM_HIMETRIC
    case 4:
        metric(100 / 25.4);
        break; // MM_LOENGLISH
    case 5:
        metric(1000 / 25.4);
        break; // MM_HIENGLISH
    case 6:
        metric(1440 / 25.4);
        break; // MM_TWIPS
    case 7: { // MM_ISOTROPIC: the viewport shrinks to keep units square
        if (window.width() != 0 && window.height() != 0) {
            const double sx = viewport.width() / window.width();
            const double sy = viewport.height() / window.height();
            const double s = std::min(std::abs(sx), std::abs(sy));
            viewport = QSizeF(
                window.width() * s * (sx < 0 ? -1 : 1), window.height() * s * (sy < 0 ? -1 : 1));
        }
        break;
    }
    case 8:
        break; // MM_ANISOTROPIC
    default:
        window = viewport = QSizeF(1, 1);
        break; // MM_TEXT
    }
    const double sx = window.width() != 0 ? viewport.width() / window.width() : 1;
    const double sy = window.height() != 0 ? viewport.height() / window.height() : 1;
    const QTransform page(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
        dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
    return dc_.world * page * deviceToOutput_;
}

void GdiCanvas::useWindowFrame(QSizeF pixels)
{
    windowFrame_ = pixels;
    outputWidth_ = pixels.width();
    deviceToOutput_ = QTransform();
    updateTransform();
}

void GdiCanvas::setWindowViewportExt(QSizeF ext)
{
    if (!viewportFrame_)
        viewportFrame_ = QRectF(dc_.viewportOrg, ext);
    dc_.viewportExt = ext;
    updateTransform();
}

void GdiCanvas::saveDc()
{
    if (saved_.size() < maxSavedContexts)
        saved_.push_back(dc_);
}

void GdiCanvas::restoreDc(int relative)
{
    // Negative: that many back from the last; positive: that saved instance counted from one.
    std::size_t keep = 0;
    if (relative < 0) {
        const std::size_t back = std::size_t(-std::int64_t(relative));
        if (back > saved_.size())
            return;
        keep = saved_.size() - back;
    } else {
        if (relative == 0 || std::size_t(relative) > saved_.size())
            return;
        keep = std::size_t(relative) - 1;
    }
    dc_ = saved_[keep];
    saved_.resize(keep);
    updateTransform();
    applyClip();
    applyBrushOrigin();
}

std::size_t GdiCanvas::addObject(GdiObject object)
{
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        if (std::holds_alternative<std::monostate>(objects_[i])) {
            objects_[i] = std::move(object);
            return i;
        }
    }
    return objects_.size();
}

void GdiCanvas::setObject(std::uint32_t index, GdiObject object)
{
    if (index < objects_.size())
        objects_[index] = std::move(object);
}

const GdiObject* GdiCanvas::object(std::uint32_t index) const
{
    return index < objects_.size() ? &objects_[index] : nullptr;
}

void GdiCanvas::selectObject(std::uint32_t index)
{
    const GdiObject stock = index >= stockBase ? stockObject(index - stockBase) : GdiObject {};
    const GdiObject* chosen = index >= stockBase ? &stock : object(index);
    if (!chosen)
        return;
    if (const auto* pen = std::get_if<GdiPen>(chosen))
        dc_.pen = *pen;
    else if (const auto* brush = std::get_if<GdiBrush>(chosen))
        dc_.brush = *brush;
    else if (const auto* font = std::get_if<GdiFont>(chosen))
        dc_.font = *font;
    else if (const auto* region = std::get_if<GdiRegion>(chosen))
        selectClipRegion(region->area, rgnCopy);
}

void GdiCanvas::deleteObject(std::uint32_t index)
{
    if (index < objects_.size())
        objects_[index] = std::monostate {};
}

double GdiCanvas::outputScale() const
{
    return std::sqrt(std::abs(toOutput_.determinant()));
}

QPen GdiCanvas::qtPen() const
{
    if ((dc_.pen.style & penStyleMask) == penNull)
        return Qt::NoPen;
    // GDI draws no pen thinner than a pixel of the device it plays on: enlarged, a thin pen
    // stays one output pixel; shrunk, a pixel of the device the file was made for, drawn
    // fainter below.
    const double devicePixel = std::sqrt(std::abs(deviceToOutput_.determinant()));
    const double width = std::max(dc_.pen.width * outputScale(), std::min(1.0, devicePixel));
    // A pen wider than that pixel draws solid, whatever its style, unless it is one of
    // ExtCreatePen's geometric pens.
    const bool geometric = (dc_.pen.style & penTypeMask) == penGeometric;
    const std::uint32_t style
        = !geometric && width > devicePixel * 1.01 ? 0 : dc_.pen.style & penStyleMask;
    // A thin pen's dashes, in pixels of the device the file was made on, as GDI spaces a
    // one-pixel pen's; a wide pen's are in its own width, as the painter's are. A user's
    // style is in logical units (a cosmetic pen's in device pixels), and an odd count of
    // lengths goes round twice, dashes becoming gaps.
    std::vector<double> pattern = style == 1 ? std::vector<double> { 18, 6 }
        : style == 2                         ? std::vector<double> { 3, 3 }
        : style == 3                         ? std::vector<double> { 9, 6, 3, 6 }
        : style == 4                         ? std::vector<double> { 9, 3, 3, 3, 3, 3 }
                                             : std::vector<double> {};
    const bool userStyle = style == 7 && !dc_.pen.dashes.empty();
    if (userStyle) {
        const double unit = dc_.pen.width > 0 ? outputScale() / devicePixel : 1;
        for (const double length : dc_.pen.dashes)
            pattern.push_back(std::max(length * unit, 0.01));
        if (pattern.size() % 2 != 0)
            pattern.insert(pattern.end(), pattern.begin(), pattern.end());
    }
    QColor color = dc_.pen.color;
    // Thin pens draw as one pixel lines, and fast; thinner than a pixel, as fainter ones, as
    // the picture drawn at its own size and shrunk would show them (yet never quite gone).
    // Dashes finer than the pixels blend into a line fainter by their gaps.
    double strength = width < 1 ? std::max(0.1, width) : 1;
    bool dashed = !pattern.empty();
    if (width <= 1.5 && dashed) {
        const double period = std::accumulate(pattern.begin(), pattern.end(), 0.0) * devicePixel;
        if (period < 4) {
            double on = 0;
            for (std::size_t i = 0; i < pattern.size(); i += 2)
                on += pattern[i];
            strength *= on * devicePixel / period;
            dashed = false;
        }
    }
    if (strength < 1 && dc_.rop2 == 13)
        color.setAlphaF(float(strength));
    QPen pen(color);
    if (width <= 1.5) {
        pen.setWidthF(1);
        pen.setCosmetic(true);
        if (dashed) {
            QList<qreal> dashes;
            for (const double length : pattern)
                dashes.append(std::max(1.0, length * devicePixel));
            pen.setDashPattern(dashes);
        }
        return pen;
    }
    pen.setWidthF(width);
    const std::uint32_t cap = dc_.pen.style & endCapMask;
    pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    const std::uint32_t join = dc_.pen.style & joinMask;
    pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin
            : join == 0x2000        ? Qt::MiterJoin
                                    : Qt::RoundJoin);
    if (userStyle) {
        QList<qreal> dashes;
        for (const double length : pattern)
            dashes.append(length * devicePixel / width);
        pen.setDashPattern(dashes);
        return pen;
    }
    switch (style) {
    case 1:
        pen.setStyle(Qt::DashLine);
        break;
    case 2:
        pen.setStyle(Qt::DotLine);
        break;
    case 3:
        pen.setStyle(Qt::DashDotLine);
        break;
    case 4:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        break;
    }
    return pen;
}

QBrush GdiCanvas::qtBrush(const GdiBrush& brush) const
{
    switch (brush.kind) {
    case GdiBrush::Kind::Solid:
        return QBrush(brush.color);
    case GdiBrush::Kind::Null:
        return Qt::NoBrush;
    case GdiBrush::Kind::Hatched:
        return QBrush(brush.color, hatchStyle(brush.hatch));
    case GdiBrush::Kind::Pattern:
        return brush.pattern.isNull() ? QBrush(Qt::black) : QBrush(brush.pattern);
    }
    return Qt::NoBrush;
}

bool GdiCanvas::drawsNothing() const
{
    return dc_.rop2 == 11; // R2_NOP
}

void GdiCanvas::setRop(int rop2)
{
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop2) {
    case 6:
        mode = QPainter::RasterOp_NotDestination;
        break; // R2_NOT
    case 7:
        mode = QPainter::RasterOp_SourceXorDestination;
        break; // R2_XORPEN
    case 9:
        mode = QPainter::RasterOp_SourceAndDestination;
        break; // R2_MASKPEN
    case 10:
        mode = QPainter::RasterOp_NotSourceXorDestination;
        break; // R2_NOTXORPEN
    case 15:
        mode = QPainter::RasterOp_SourceOrDestination;
        break; // R2_MERGEPEN
    case 4:
        mode = QPainter::RasterOp_NotSource;
        break; // R2_NOTCOPYPEN
    default:
        break;
    }
    // State changes cost the painter a flush; most records keep it as it is.
    if (painter_.compositionMode() != mode)
        painter_.setCompositionMode(mode);
    // A raster operation works on whole pixels, as GDI's do: the painter's raster operations
    // ignore partial coverage, so an antialiased edge would be combined in full, twice over
    // where two spans of one line meet.
    const bool smooth = mode == QPainter::CompositionMode_SourceOver;
    if (painter_.testRenderHint(QPainter::Antialiasing) != smooth)
        painter_.setRenderHint(QPainter::Antialiasing, smooth);
}

QPainterPath GdiCanvas::fillable(QPainterPath path) const
{
    const Qt::FillRule rule = dc_.windingFill ? Qt::WindingFill : Qt::OddEvenFill;
    path.setFillRule(rule);
    // Qt rasterizes every edge of a fill at its full length, and took minutes for a few
    // thousand points reaching millions of pixels past a small picture: what reaches that far
    // is cut to the picture and a few pixels around it.
    const QRectF picture(0, 0, painter_.device()->width(), painter_.device()->height());
    constexpr double far = 1 << 16;
    if (picture.adjusted(-far, -far, far, far).contains(path.controlPointRect()))
        return path;
    const QRectF reach = picture.adjusted(-16, -16, 16, 16);
    QPainterPath cut;
    cut.setFillRule(rule);
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        const QPolygonF inside = cutPolygon(polygon, reach);
        if (inside.size() >= 3)
            cut.addPolygon(inside);
        cut.closeSubpath();
    }
    return cut;
}

// The same for a stroke: its closed figures cut as fills are, its open ones into the pieces
// inside, both to a box wider than the picture by the pen, so that no edge the cut makes is
// seen. A pen wider than a few pictures is taken as covering what it passes near.
QPainterPath GdiCanvas::strokable(const QPainterPath& path, const QPen& pen) const
{
    const QRectF picture(0, 0, painter_.device()->width(), painter_.device()->height());
    constexpr double far = 1 << 16;
    if (picture.adjusted(-far, -far, far, far).contains(path.controlPointRect()))
        return path;
    const double side = std::max(picture.width(), picture.height());
    const double margin = 16 + std::min(pen.widthF(), 4 * side);
    const QRectF reach = picture.adjusted(-margin, -margin, margin, margin);
    QPainterPath cut;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        if (polygon.size() > 2 && polygon.isClosed()) {
            const QPolygonF inside = cutPolygon(polygon, reach);
            if (inside.size() >= 3) {
                cut.addPolygon(inside);
                cut.closeSubpath();
            }
        } else {
            cut.addPath(cutLine(polygon, reach));
        }
    }
    return cut;
}

void GdiCanvas::addToPath(const QPainterPath& piece)
{
    // A piece that starts where the figure ends continues it (the "To" records).
    if (!path_.isEmpty() && !piece.isEmpty()
        && path_.currentPosition() == QPointF(piece.elementAt(0)))
        path_.connectPath(piece);
    else
        path_.addPath(piece);
}

void GdiCanvas::draw(const QPainterPath& path, bool fill, bool stroke)
{
    if (recording_) {
        addToPath(path);
        return;
    }
    if (drawsNothing())
        return;
    setRop(dc_.rop2);
    if (fill && dc_.brush.kind != GdiBrush::Kind::Null) {
        if (dc_.brush.kind == GdiBrush::Kind::Hatched && dc_.opaqueBackground)
            painter_.fillPath(fillable(path), dc_.backColor);
        painter_.fillPath(fillable(path), qtBrush(dc_.brush));
    }
    if (stroke && (dc_.pen.style & penStyleMask) != penNull) {
        const QPen pen = qtPen();
        painter_.strokePath(strokable(path.translated(strokeOffset), pen), pen);
    }
}

void GdiCanvas::drawPolyline(const QPolygonF& outputPoints)
{
    if (recording_) {
        QPainterPath path;
        path.addPolygon(outputPoints);
        addToPath(path);
        return;
    }
    if (drawsNothing() || (dc_.pen.style & penStyleMask) == penNull || outputPoints.size() < 2)
        return;
    setRop(dc_.rop2);
    const QPen pen = qtPen();
    if (painter_.pen() != pen)
        painter_.setPen(pen);
    if (painter_.brush().style() != Qt::NoBrush)
        painter_.setBrush(Qt::NoBrush);
    if (aliasedLines_ && pen.isCosmetic()) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.drawPolyline(outputPoints.translated(strokeOffset));
        painter_.setRenderHint(QPainter::Antialiasing, true);
        return;
    }
    painter_.drawPolyline(outputPoints.translated(strokeOffset));
}

void GdiCanvas::lineTo(QPointF p)
{
    const QPolygonF line { dc_.position, p };
    dc_.position = p;
    drawPolyline(toOutput(line));
}

void GdiCanvas::polyline(const QPolygonF& points)
{
    drawPolyline(toOutput(points));
}

void GdiCanvas::polylineTo(const QPolygonF& points)
{
    if (points.isEmpty())
        return;
    QPolygonF line { dc_.position };
    line += points;
    dc_.position = points.back();
    drawPolyline(toOutput(line));
}

void GdiCanvas::polygon(const QPolygonF& points)
{
    QPainterPath path;
    path.addPolygon(toOutput(points));
    path.closeSubpath();
    draw(path, true, true);
}

void GdiCanvas::polyPolygon(const std::vector<QPolygonF>& polygons)
{
    QPainterPath path;
    for (const QPolygonF& points : polygons) {
        path.addPolygon(toOutput(points));
        path.closeSubpath();
    }
    draw(path, true, true);
}

void GdiCanvas::polyBezier(const QPolygonF& points, bool fromPosition)
{
    QPolygonF all;
    if (fromPosition)
        all << dc_.position;
    all += points;
    if (all.size() < 4)
        return;
    const QPolygonF out = toOutput(all);
    QPainterPath path(out[0]);
    for (qsizetype i = 1; i + 2 < out.size(); i += 3)
        path.cubicTo(out[i], out[i + 1], out[i + 2]);
    if (fromPosition)
        dc_.position = all.back();
    draw(path, false, true);
}

void GdiCanvas::polyDraw(const QPolygonF& points, const std::vector<std::uint8_t>& types)
{
    constexpr std::uint8_t close = 1, lineTo = 2, bezierTo = 4, moveTo = 6;
    if (points.isEmpty() || types.size() != std::size_t(points.size()))
        return;
    const QPolygonF out = toOutput(points);
    QPainterPath path(toOutput_.map(dc_.position));
    const auto kind = [&](qsizetype i) { return std::uint8_t(types[std::size_t(i)] & ~close); };
    for (qsizetype i = 0; i < out.size(); ++i) {
        const std::uint8_t type = kind(i);
        if (type == moveTo) {
            path.moveTo(out[i]);
        } else if (type == lineTo) {
            path.lineTo(out[i]);
        } else if (type == bezierTo && i + 2 < out.size() && kind(i + 1) == bezierTo
            && kind(i + 2) == bezierTo) {
            path.cubicTo(out[i], out[i + 1], out[i + 2]);
            i += 2;
        } else {
            return; // GDI draws nothing of a list it cannot read
        }
        if ((types[std::size_t(i)] & close) != 0)
            path.closeSubpath();
    }
    dc_.position = points.back();
    draw(path, false, true);
}

void GdiCanvas::setPixel(QPointF at, QColor color)
{
    if (recording_ || drawsNothing())
        return;
    // One device pixel, on the output pixel nearest its corner.
    const QPointF p = toOutput_.map(at);
    const double side = std::max(1.0, std::sqrt(std::abs(deviceToOutput_.determinant())));
    setRop(13);
    painter_.fillRect(QRectF(std::round(p.x()), std::round(p.y()), side, side), color);
}

void GdiCanvas::rectangle(QRectF box)
{
    QPainterPath path;
    path.addPolygon(toOutput(QPolygonF(box.normalized())));
    path.closeSubpath();
    draw(path, true, true);
}

void GdiCanvas::roundRect(QRectF box, QSizeF corner)
{
    QPainterPath logical;
    logical.addRoundedRect(
        box.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    draw(toOutput_.map(logical), true, true);
}

void GdiCanvas::ellipse(QRectF box)
{
    QPainterPath logical;
    logical.addEllipse(box.normalized());
    draw(toOutput_.map(logical), true, true);
}

QPainterPath GdiCanvas::arcPath(ArcKind kind, QRectF box, QPointF start, QPointF end) const
{
    // The angles are taken in output pixels, where GDI's counterclockwise is Qt's. Where arcs
    // run in logical space, a mapping that mirrors turns them the other way round; where they
    // run in device space, only the layout's mirroring does.
    const bool turned = arcsInLogicalSpace_ ? toOutput_.determinant() < 0 : mirrored();
    const bool clockwiseArcs = dc_.clockwiseArcs != turned;
    const QRectF out = toOutput_.mapRect(box.normalized());
    const QPointF centre = out.center();
    const QPointF s = toOutput_.map(start) - centre;
    const QPointF e = toOutput_.map(end) - centre;
    const double a0 = qRadiansToDegrees(std::atan2(-s.y(), s.x()));
    const double a1 = qRadiansToDegrees(std::atan2(-e.y(), e.x()));
    double sweep = std::fmod((clockwiseArcs ? a0 - a1 : a1 - a0) + 720, 360);
    if (sweep == 0)
        sweep = 360;
    if (clockwiseArcs)
        sweep = -sweep;
    QPainterPath rim;
    rim.arcMoveTo(out, a0);
    QPainterPath path;
    if (kind == ArcKind::Pie)
        path.moveTo(centre);
    else if (kind == ArcKind::ArcTo)
        path.moveTo(toOutput_.map(dc_.position));
    else
        path.moveTo(rim.currentPosition());
    path.lineTo(rim.currentPosition());
    path.arcTo(out, a0, sweep);
    if (kind == ArcKind::Chord || kind == ArcKind::Pie)
        path.closeSubpath();
    return path;
}

void GdiCanvas::arc(ArcKind kind, QRectF box, QPointF start, QPointF end)
{
    const QPainterPath path = arcPath(kind, box, start, end);
    if (kind == ArcKind::ArcTo) {
        dc_.position = toOutput_.inverted().map(path.currentPosition());
        if (recording_) {
            addToPath(path);
            return;
        }
    }
    draw(path, kind == ArcKind::Chord || kind == ArcKind::Pie, true);
}

void GdiCanvas::fillRect(QRectF box, const QBrush& brush)
{
    if (recording_ || drawsNothing())
        return;
    QPainterPath path;
    path.addPolygon(toOutput(QPolygonF(box.normalized())));
    setRop(dc_.rop2);
    painter_.fillPath(path, brush);
}

void GdiCanvas::patBlt(QRectF box, std::uint32_t rop)
{
    QBrush brush = qtBrush(dc_.brush);
    switch (rop) {
    case 0x00000042:
        brush = QBrush(Qt::black);
        break; // BLACKNESS
    case 0x00FF0062:
        brush = QBrush(Qt::white);
        break; // WHITENESS
    case 0x00AA0029:
        return; // destination unchanged
    case 0x00550009: { // DSTINVERT
        QPainterPath path;
        path.addPolygon(toOutput(QPolygonF(box.normalized())));
        setRop(6); // R2_NOT
        painter_.fillPath(path, Qt::black);
        return;
    }
    default:
        break;
    }
    if (dc_.brush.kind == GdiBrush::Kind::Hatched && dc_.opaqueBackground)
        fillRect(box, dc_.backColor);
    const int saved = dc_.rop2;
    dc_.rop2 = rop == 0x005A0049 ? 7 : 13; // PATINVERT as XOR, else copy
    fillRect(box, brush);
    dc_.rop2 = saved;
}

void GdiCanvas::gradientRect(QRectF box, QColor from, QColor to, bool vertical)
{
    if (recording_ || drawsNothing())
        return;
    // The colours run from the first corner's side to the second's.
    const QPointF start = toOutput_.map(box.topLeft());
    const QPointF end = toOutput_.map(vertical ? box.bottomLeft() : box.topRight());
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QPainterPath path;
    path.addPolygon(toOutput(QPolygonF(box.normalized())));
    setRop(13);
    painter_.fillPath(path, gradient);
}

void GdiCanvas::gradientTriangle(const QPolygonF& corners, const std::array<QColor, 3>& colors)
{
    if (recording_ || drawsNothing() || corners.size() != 3)
        return;
    const QPolygonF out = toOutput(corners);
    const QRect box = pixelRect(out.boundingRect()).adjusted(0, 0, 1, 1).intersected(wholeDevice());
    const double area = (out[1].x() - out[0].x()) * (out[2].y() - out[0].y())
        - (out[2].x() - out[0].x()) * (out[1].y() - out[0].y());
    if (box.isEmpty() || std::abs(area) < 1e-9)
        return;
    QPainterPath path;
    path.addPolygon(out);
    path.closeSubpath();
    setRop(13);
    // Each pixel's colour mixed from the corners' by its place between them; past a bound of
    // shaded pixels a file's triangles are filled in their corners' mean colour.
    const std::uint64_t pixels = std::uint64_t(box.width()) * std::uint64_t(box.height());
    if (pixels > shadedPixelsLeft_) {
        const auto mean = [&](int (QColor::*channel)() const) {
            return ((colors[0].*channel)() + (colors[1].*channel)() + (colors[2].*channel)()) / 3;
        };
        painter_.fillPath(
            path, QColor(mean(&QColor::red), mean(&QColor::green), mean(&QColor::blue)));
        return;
    }
    shadedPixelsLeft_ -= pixels;
    // Clipped without smoothing, so that triangles sharing a side leave no seam; shaded in
    // bands of at most a few megapixels.
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setClipPath(path, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    const int bandRows = std::max(1, (4 << 20) / box.width());
    for (int top = box.top(); top <= box.bottom(); top += bandRows) {
        QImage shade(box.width(), std::min(bandRows, box.bottom() + 1 - top), QImage::Format_RGB32);
        if (shade.isNull())
            break;
        shadeTriangle(shade, QPoint(box.left(), top), out, colors);
        painter_.drawImage(QPoint(box.left(), top), shade);
    }
    painter_.restore();
}

void GdiCanvas::shadeTriangle(
    QImage& shade, QPoint at, const QPolygonF& out, const std::array<QColor, 3>& colors)
{
    // Each pixel's weights of the corners, from the areas it makes with the sides.
    const auto cross = [](QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); };
    const QPointF side1 = out[1] - out[0], side2 = out[2] - out[0];
    const double area = cross(side1, side2);
    for (int y = 0; y < shade.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shade.scanLine(y));
        for (int x = 0; x < shade.width(); ++x) {
            const QPointF p = QPointF(at.x() + x + 0.5, at.y() + y + 0.5) - out[0];
            const double w1 = cross(p, side2) / area;
            const double w2 = cross(side1, p) / area;
            const double w0 = 1 - w1 - w2;
            const auto mix = [&](int (QColor::*channel)() const) {
                const double v = w0 * (colors[0].*channel)() + w1 * (colors[1].*channel)()
                    + w2 * (colors[2].*channel)();
                return std::clamp(int(std::lround(v)), 0, 255);
            };
            line[x] = qRgb(mix(&QColor::red), mix(&QColor::green), mix(&QColor::blue));
        }
    }
}

void GdiCanvas::beginPath()
{
    path_ = QPainterPath();
    recording_ = true;
}

void GdiCanvas::abortPath()
{
    path_ = QPainterPath();
    recording_ = false;
}

void GdiCanvas::closeFigure()
{
    if (recording_)
        path_.closeSubpath();
}

void GdiCanvas::strokePath()
{
    recording_ = false;
    draw(path_, false, true);
    path_ = QPainterPath();
}

void GdiCanvas::fillPath()
{
    recording_ = false;
    draw(path_, true, false);
    path_ = QPainterPath();
}

void GdiCanvas::strokeAndFillPath()
{
    recording_ = false;
    draw(path_, true, true);
    path_ = QPainterPath();
}

void GdiCanvas::selectClipPath(int mode)
{
    recording_ = false;
    // Held within the picture's reach before Qt rounds the points to ints.
    QPolygonF outline = fillable(path_).toFillPolygon();
    for (QPointF& p : outline)
        p = pixelRect(QRectF(p, QSizeF(0, 0))).topLeft();
    const QRegion area = polygonRegion(
        outline, dc_.windingFill ? Qt::WindingFill : Qt::OddEvenFill, painter_.device()->height());
    path_ = QPainterPath();
    selectClipRegion(deviceToOutput().inverted().map(area), mode);
}

void GdiCanvas::applyClip()
{
    if (dc_.clip)
        painter_.setClipRegion(*dc_.clip);
    else if (outerClip_)
        painter_.setClipPath(*outerClip_);
    else
        painter_.setClipping(false);
    if (dc_.clip && outerClip_)
        painter_.setClipPath(*outerClip_, Qt::IntersectClip);
}

void GdiCanvas::intersectClip(QRectF box)
{
    const QRegion area(pixelRect(toOutput_.mapRect(box.normalized())));
    dc_.clip = dc_.clip ? dc_.clip->intersected(area) : area;
    applyClip();
}

QRect GdiCanvas::wholeDevice() const
{
    const QPaintDevice* device = painter_.device();
    return device
        ? pixelRect(base_.inverted().mapRect(QRectF(0, 0, device->width(), device->height())))
        : QRect();
}

void GdiCanvas::excludeClip(QRectF box)
{
    const QRegion area(pixelRect(toOutput_.mapRect(box.normalized())));
    const QRegion all(wholeDevice());
    dc_.clip = (dc_.clip ? *dc_.clip : all).subtracted(area);
    applyClip();
}

void GdiCanvas::selectClipRegion(const std::optional<QRegion>& deviceRegion, int mode)
{
    if (!deviceRegion) {
        if (mode == rgnCopy)
            dc_.clip.reset();
        applyClip();
        return;
    }
    const QRegion area = deviceToOutput().map(*deviceRegion);
    const QRegion all(wholeDevice());
    const QRegion current = dc_.clip ? *dc_.clip : all;
    switch (mode) {
    case rgnAnd:
        dc_.clip = current.intersected(area);
        break;
    case rgnOr:
        dc_.clip = current.united(area);
        break;
    case rgnXor:
        dc_.clip = current.xored(area);
        break;
    case rgnDiff:
        dc_.clip = current.subtracted(area);
        break;
    default:
        dc_.clip = area;
        break;
    }
    applyClip();
}

void GdiCanvas::offsetClip(QPointF by)
{
    if (!dc_.clip)
        return;
    const QPointF moved = toOutput_.map(by) - toOutput_.map(QPointF(0, 0));
    dc_.clip->translate(pixelRect(QRectF(moved, QSizeF(0, 0))).topLeft());
    applyClip();
}

void GdiCanvas::fillRegion(const QRegion& deviceRegion, const QBrush& brush)
{
    if (drawsNothing())
        return;
    QPainterPath path;
    path.addRegion(deviceToOutput().map(deviceRegion));
    setRop(dc_.rop2);
    painter_.fillPath(path, brush);
}

void GdiCanvas::frameRegion(const QRegion& deviceRegion, const QBrush& brush, QSizeF border)
{
    if (drawsNothing())
        return;
    // The border: what of the region lies within `border` (logical units) of its edge.
    const QRegion area = deviceToOutput().map(deviceRegion);
    const QPointF origin = toOutput_.map(QPointF(0, 0));
    const int dx = std::clamp(
        int(std::lround(std::abs((toOutput_.map(QPointF(border.width(), 0)) - origin).x()))), 1,
        1 << 16);
    const int dy = std::clamp(
        int(std::lround(std::abs((toOutput_.map(QPointF(0, border.height())) - origin).y()))), 1,
        1 << 16);
    const QRegion inside = area.intersected(area.translated(dx, 0))
                               .intersected(area.translated(-dx, 0))
                               .intersected(area.translated(0, dy))
                               .intersected(area.translated(0, -dy));
    QPainterPath path;
    path.addRegion(area.subtracted(inside));
    setRop(dc_.rop2);
    painter_.fillPath(path, brush);
}

void GdiCanvas::invertRegion(const QRegion& deviceRegion)
{
    QPainterPath path;
    path.addRegion(deviceToOutput().map(deviceRegion));
    painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter_.fillPath(path, Qt::black);
}

void GdiCanvas::text(QPointF at, const QString& text, const std::vector<double>& advances,
    std::uint32_t options, std::optional<QRectF> box)
{
    if (recording_ || drawsNothing())
        return;
    setRop(13);
    const bool updatesPosition = (dc_.textAlign & taUpdateCp) != 0;
    if (updatesPosition)
        at = dc_.position;
    // Logical units to output pixels along and across the baseline.
    const QPointF origin = toOutput_.map(at);
    const double scaleX = QLineF(origin, toOutput_.map(at + QPointF(1, 0))).length();
    const double scaleY = QLineF(origin, toOutput_.map(at + QPointF(0, 1))).length();

    if (box && (options & etoOpaque) != 0) {
        QPainterPath back;
        back.addPolygon(toOutput(QPolygonF(box->normalized())));
        painter_.fillPath(back, dc_.backColor);
    }
    painter_.save();
    if (box && (options & etoClipped) != 0) {
        QPainterPath area;
        area.addPolygon(toOutput(QPolygonF(box->normalized())));
        painter_.setClipPath(area, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    const QString face = drawnFace(dc_.font);
    QFont font(face.isEmpty() ? QStringLiteral("Arial") : face);
    double em = std::abs(dc_.font.height) * scaleY;
    if (em == 0)
        em = 12 * scaleY;
    font.setPixelSize(1000);
    if (dc_.font.height > 0) {
        // A cell height: the em is the cell less the internal leading.
        const QFontMetricsF cell(font);
        em *= 1000 / (cell.ascent() + cell.descent());
    }
    // Letters many times the picture's size show nothing of use, and Qt's glyph cache would
    // allocate them whole; past twice the picture's larger side, and below a tenth of a
    // pixel, the text is left out.
    const double largest = std::max(painter_.device()->width(), painter_.device()->height());
    if (!(em <= 2 * largest && em >= 0.1)) {
        painter_.restore();
        return;
    }
    font.setWeight(
        QFont::Weight(std::clamp(dc_.font.weight == 0 ? 400 : dc_.font.weight, 1, 1000)));
    font.setItalic(dc_.font.italic);
    font.setUnderline(dc_.font.underline);
    font.setStrikeOut(dc_.font.strikeOut);
    // Drawn at a large size and scaled, so that fractional sizes keep their proportions.
    const double fontScale = em / 1000;
    const QFontMetricsF metrics(font);
    // A face made for a symbol encoding hands the characters it lacks to no other font, and
    // they would draw as nothing: those are drawn in the sans serif.
    QFont other = font;
    other.setFamilies({ QStringLiteral("DejaVu Sans") });
    const QFontMetricsF otherMetrics(other);
    const bool symbolFace
        = QFontDatabase::writingSystems(QFontInfo(font).family()).contains(QFontDatabase::Symbol);
    std::vector<bool> lacking(std::size_t(text.size()), false);
    bool mixed = false;
    for (qsizetype i = 0; symbolFace && i < text.size(); ++i) {
        const char32_t code = text[i].isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text[i], text[i + 1])
            : text[i].unicode();
        lacking[std::size_t(i)] = !text[i].isLowSurrogate() && !metrics.inFontUcs4(code);
        mixed = mixed || lacking[std::size_t(i)];
    }

    std::vector<double> offsets;
    offsets.reserve(std::size_t(text.size()) + 1);
    double run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.push_back(run);
        if (std::size_t(i) < advances.size())
            run += advances[std::size_t(i)] * scaleX / fontScale;
        else if (!text[i].isLowSurrogate())
            run += (lacking[std::size_t(i)] ? otherMetrics : metrics)
                       .horizontalAdvance(text.mid(i, text[i].isHighSurrogate() ? 2 : 1))
                + dc_.textExtra * scaleX / fontScale;
    }
    const double width = advances.empty() && !mixed ? metrics.horizontalAdvance(text) : run;

    const double angle = -double(dc_.font.escapement) / 10;
    // The text's baseline direction follows the mapping's x axis.
    const QPointF along = toOutput_.map(at + QPointF(1, 0)) - origin;
    const double mappedAngle = qRadiansToDegrees(std::atan2(along.y(), along.x()));
    QTransform place;
    place.translate(origin.x(), origin.y());
    place.rotate(angle + (std::abs(mappedAngle) > 90 ? 0 : mappedAngle));
    place.scale(fontScale, fontScale);
    painter_.setTransform(place * base_);

    double x = 0;
    // Under a right-to-left layout a string runs leftwards from its place, its letters
    // unmirrored: left and right alignment trade places.
    const std::uint32_t aligned = dc_.textAlign & taCenter;
    const std::uint32_t horizontal
        = !mirrored() || aligned == taCenter ? aligned : (aligned == taRight ? 0 : taRight);
    if (horizontal == taRight)
        x = -width;
    else if (horizontal == taCenter)
        x = -width / 2;
    double y = 0;
    const std::uint32_t vertical = dc_.textAlign & taBaseline;
    if (vertical == taBaseline)
        y = 0;
    else if (vertical == taBottom)
        y = -metrics.descent();
    else
        y = metrics.ascent();

    if (dc_.opaqueBackground && !(box && (options & etoOpaque) != 0))
        painter_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()), dc_.backColor);
    painter_.setFont(font);
    painter_.setPen(dc_.textColor);
    if (advances.empty() && !mixed) {
        painter_.drawText(QPointF(x, y), text);
    } else if (!mixed && laidOutAsRun(text)) {
        // The run keeps the width its advances give it.
        const double natural = metrics.horizontalAdvance(text);
        painter_.translate(x, y);
        if (natural > 0)
            painter_.scale(std::clamp(run / natural, 0.5, 2.0), 1);
        painter_.drawText(QPointF(0, 0), text);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair draws as one character at its first half's place.
            if (text[i].isLowSurrogate())
                continue;
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            if (mixed)
                painter_.setFont(lacking[std::size_t(i)] ? other : font);
            painter_.drawText(QPointF(x + offsets[std::size_t(i)], y), text.mid(i, length));
        }
    }
    painter_.restore();
    if (updatesPosition && aligned == 0) {
        const QTransform back = toOutput_.inverted();
        dc_.position = back.map(place.map(QPointF(mirrored() ? x : x + width, 0)));
    }
}

void GdiCanvas::bitmap(QRectF box, const QImage& image, QRectF source, std::uint32_t rop)
{
    if (recording_)
        return;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case 0x008800C6:
        mode = QPainter::RasterOp_SourceAndDestination;
        break; // SRCAND
    case 0x00EE0086:
        mode = QPainter::RasterOp_SourceOrDestination;
        break; // SRCPAINT
    case 0x00660046:
        mode = QPainter::RasterOp_SourceXorDestination;
        break; // SRCINVERT
    case 0x00330008:
        mode = QPainter::RasterOp_NotSource;
        break; // NOTSRCCOPY
    case 0x00440328:
        mode = QPainter::RasterOp_SourceAndNotDestination;
        break; // SRCERASE
    case 0x001100A6:
        mode = QPainter::RasterOp_NotSourceAndNotDestination;
        break; // NOTSRCERASE
    case 0x00BB0226:
        mode = QPainter::RasterOp_NotSourceOrDestination;
        break; // MERGEPAINT
    case 0x00220326:
        mode = QPainter::RasterOp_NotSourceAndDestination;
        break;
    case 0x00AA0029:
        return;
    default:
        break;
    }
    painter_.setCompositionMode(mode);
    drawMirrored(box, image, source);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiCanvas::drawMirrored(QRectF box, const QImage& image, QRectF source)
{
    // A box of negative width or height mirrors the bitmap; a layout that keeps bitmaps as
    // they are mirrors it back.
    const bool acrossX = (box.width() < 0) != keepsBitmaps();
    const bool acrossY = box.height() < 0;
    const QImage shown = acrossX || acrossY ? image.mirrored(acrossX, acrossY) : image;
    if (acrossX)
        source.moveLeft(image.width() - source.right());
    if (acrossY)
        source.moveTop(image.height() - source.bottom());
    box = box.normalized();
    painter_.save();
    painter_.setTransform(toOutput_ * base_);
    // Smoothed where GDI smooths, and where the bitmap shrinks, as a viewer shows photographs.
    const QRectF out = toOutput_.mapRect(box);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform,
        dc_.stretchMode == 4 || out.width() < source.width() || out.height() < source.height());
    painter_.drawImage(box, shown, source);
    painter_.restore();
}

void GdiCanvas::alphaBlend(
    QRectF box, const QImage& image, QRectF source, int constantAlpha, bool perPixel)
{
    if (recording_)
        return;
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setOpacity(constantAlpha / 255.0);
    QImage shown = image;
    if (perPixel) {
        // The bitmap's fourth byte is a premultiplied alpha.
        shown = image.convertToFormat(QImage::Format_ARGB32);
        shown.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    }
    drawMirrored(box, shown, source);
    painter_.setOpacity(1);
}

QRegion GdiCanvas::maskRegion(const QImage& mask, QRectF source, QPoint maskAt)
{
    // A mask's set bits are its light pixels; past its edge nothing is set. The region is
    // made of each row's runs of them, up to a bound, past which the whole source counts.
    const QRect from = pixelRect(source);
    // A mask placed past any picture's reach sets nothing (and its sides overflow no int).
    constexpr int reach = 1 << 24;
    if (maskAt.x() < -reach || maskAt.x() > reach || maskAt.y() < -reach || maskAt.y() > reach)
        return {};
    const QRect wanted(maskAt, from.size());
    const QRect held = wanted.intersected(mask.rect());
    const QImage set = mask.copy(held).convertToFormat(QImage::Format_Grayscale8);
    const QPoint offset = from.topLeft() + held.topLeft() - wanted.topLeft();
    constexpr std::size_t mostRuns = 1 << 20;
    std::vector<QRect> runs;
    for (int y = 0; y < set.height(); ++y) {
        const uchar* line = set.constScanLine(y);
        for (int x = 0; x < set.width();) {
            if (line[x] < 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < set.width() && line[x] >= 128)
                ++x;
            if (runs.size() == mostRuns)
                return QRegion(from);
            runs.emplace_back(offset.x() + start, offset.y() + y, x - start, 1);
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

void GdiCanvas::maskBlt(QRectF box, const QImage& image, QRectF source, std::uint32_t rop4,
    const std::optional<QImage>& mask, QPoint maskAt)
{
    const std::uint32_t foreground = rop4 & 0x00FFFFFF;
    if (!mask) {
        bitmap(box, image, source, foreground);
        return;
    }
    if (recording_ || source.isEmpty())
        return;
    // The source's pixels onto the box's, in output pixels.
    const QRectF out = toOutput_.mapRect(box.normalized());
    // The mask lies over the source as the bitmap is drawn: mirrored by a box of negative
    // width or height, by a mapping that mirrors, and back by a layout that keeps bitmaps.
    const bool acrossX = ((box.width() < 0) != keepsBitmaps()) != (toOutput_.m11() < 0);
    const bool acrossY = (box.height() < 0) != (toOutput_.m22() < 0);
    QTransform sourceToOutput;
    sourceToOutput.translate(
        acrossX ? out.right() : out.left(), acrossY ? out.bottom() : out.top());
    sourceToOutput.scale((acrossX ? -1 : 1) * out.width() / source.width(),
        (acrossY ? -1 : 1) * out.height() / source.height());
    sourceToOutput.translate(-source.left(), -source.top());
    const QRegion set = sourceToOutput.map(maskRegion(*mask, source, maskAt));
    // The background operation by its index, among those that use the source or none.
    const std::uint32_t backgroundIndex = (rop4 >> 24) & 0xFF;
    static constexpr std::array<std::uint32_t, 12> known { 0x00CC0020, 0x008800C6, 0x00EE0086,
        0x00660046, 0x00330008, 0x00440328, 0x001100A6, 0x00BB0226, 0x00220326, 0x00AA0029,
        0x00000042, 0x00FF0062 };
    const auto background = std::find_if(known.begin(), known.end(),
        [&](std::uint32_t rop) { return ((rop >> 16) & 0xFF) == backgroundIndex; });
    const auto within = [&](const QRegion& area, std::uint32_t rop) {
        painter_.save();
        painter_.setClipRegion(area, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        if (rop == 0x00000042 || rop == 0x00FF0062)
            patBlt(box, rop);
        else
            bitmap(box, image, source, rop);
        painter_.restore();
    };
    within(set, foreground);
    if (background != known.end() && *background != 0x00AA0029)
        within(QRegion(pixelRect(out)).subtracted(set), *background);
}

void GdiCanvas::plgBlt(const QPolygonF& corners, const QImage& image, QRectF source,
    const std::optional<QImage>& mask, QPoint maskAt)
{
    if (recording_ || corners.size() != 3 || source.isEmpty())
        return;
    // The source rectangle's corners onto the three points, then as logical units.
    const QPointF across = (corners[1] - corners[0]) / source.width();
    const QPointF down = (corners[2] - corners[0]) / source.height();
    const QTransform place(across.x(), across.y(), down.x(), down.y(),
        corners[0].x() - across.x() * source.left() - down.x() * source.top(),
        corners[0].y() - across.y() * source.left() - down.y() * source.top());
    if (!place.isInvertible())
        return;
    painter_.save();
    painter_.setTransform(place * toOutput_ * base_);
    if (mask)
        painter_.setClipRegion(maskRegion(*mask, source, maskAt),
            painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    painter_.drawImage(source, image, source);
    painter_.restore();
}

void GdiCanvas::transparentBlt(QRectF box, const QImage& image, QRectF source, QColor transparent)
{
    if (recording_)
        return;
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() & 0xFFFFFF;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    alphaBlend(box, keyed, source, 255, false);
}

} // namespace metafile_helper
