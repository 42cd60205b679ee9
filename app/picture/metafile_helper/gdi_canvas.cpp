// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/gdi_canvas.h"

#include "app/picture/metafile_helper/gdi_text.h"

#include <QFontMetricsF>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace metafile_helper {

namespace {

constexpr std::uint32_t stockBase = 0x80000000;
constexpr std::size_t maxSavedContexts = 4096;
constexpr std::uint64_t dibPixels = 64ULL << 20;

// Pen style bits.
constexpr std::uint32_t penStyleMask = 0x0F;
constexpr std::uint32_t penNull = 5;
constexpr std::uint32_t endCapMask = 0x0F00;
constexpr std::uint32_t joinMask = 0xF000;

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
    const auto pen = [](std::uint32_t style, QColor color) { return GdiPen { style, 0, color }; };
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

// The part of a closed polygon inside a box, its winding kept at every point inside
// (Sutherland-Hodgman against each side in turn).
QPolygonF withinBox(const QPolygonF& polygon, const QRectF& box)
{
    QPolygonF kept = polygon;
    const auto cut = [&kept](auto inside, auto crossing) {
        QPolygonF out;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const QPointF a = kept[i];
            const QPointF b = kept[(i + 1) % kept.size()];
            if (inside(a))
                out << a;
            if (inside(a) != inside(b))
                out << crossing(a, b);
        }
        kept = out;
    };
    const auto atRow = [](double row) {
        return [row](QPointF a, QPointF b) {
            return QPointF(a.x() + (b.x() - a.x()) * (row - a.y()) / (b.y() - a.y()), row);
        };
    };
    const auto atColumn = [](double column) {
        return [column](QPointF a, QPointF b) {
            return QPointF(column, a.y() + (b.y() - a.y()) * (column - a.x()) / (b.x() - a.x()));
        };
    };
    cut([&box](QPointF p) { return p.y() >= box.top(); }, atRow(box.top()));
    cut([&box](QPointF p) { return p.y() <= box.bottom(); }, atRow(box.bottom()));
    cut([&box](QPointF p) { return p.x() >= box.left(); }, atColumn(box.left()));
    cut([&box](QPointF p) { return p.x() <= box.right(); }, atColumn(box.right()));
    return kept;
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
        const QPolygonF part = withinBox(polygon,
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

GdiCanvas::GdiCanvas(
    QPainter& painter, QTransform deviceToOutput, QSizeF unitsPerMm, std::size_t objects)
    : painter_(painter)
    , deviceToOutput_(deviceToOutput)
    , unitsPerMm_(unitsPerMm)
    , objects_(objects)
    , dibBudget_(dibPixels)
{
    updateTransform();
}

void GdiCanvas::updateTransform()
{
    if (windowFrame_) {
        const QSizeF ext = dc_.windowExt;
        const double sx = ext.width() != 0 ? windowFrame_->width() / ext.width() : 1;
        const double sy = ext.height() != 0 ? windowFrame_->height() / ext.height() : 1;
        toOutput_ = QTransform(sx, 0, 0, sy, -dc_.windowOrg.x() * sx, -dc_.windowOrg.y() * sy);
        return;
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
    toOutput_ = dc_.world * page * deviceToOutput_;
}

void GdiCanvas::useWindowFrame(QSizeF pixels)
{
    windowFrame_ = pixels;
    deviceToOutput_ = QTransform();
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
    const std::uint32_t style = dc_.pen.style & penStyleMask;
    if (style == penNull)
        return Qt::NoPen;
    // A pen of no width is a device pixel wide.
    const double width = dc_.pen.width > 0 ? dc_.pen.width * outputScale()
                                           : std::sqrt(std::abs(deviceToOutput_.determinant()));
    QColor color = dc_.pen.color;
    // Thin pens draw as one pixel lines, and fast; thinner than a pixel, as fainter ones.
    if (width < 1 && dc_.rop2 == 13)
        color.setAlphaF(float(std::max(0.35, width)));
    QPen pen(color);
    if (width <= 1.5) {
        pen.setWidthF(1);
        pen.setCosmetic(true);
    } else {
        pen.setWidthF(width);
        const std::uint32_t cap = dc_.pen.style & endCapMask;
        pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
        const std::uint32_t join = dc_.pen.style & joinMask;
        pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin
                : join == 0x2000        ? Qt::MiterJoin
                                        : Qt::RoundJoin);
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
        const QPolygonF inside = withinBox(polygon, reach);
        if (inside.size() >= 3)
            cut.addPolygon(inside);
        cut.closeSubpath();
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
        painter_.strokePath(path.translated(strokeOffset), qtPen());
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
    // The angles are taken in output pixels, where GDI's counterclockwise is Qt's.
    const QRectF out = toOutput_.mapRect(box.normalized());
    const QPointF centre = out.center();
    const QPointF s = toOutput_.map(start) - centre;
    const QPointF e = toOutput_.map(end) - centre;
    const double a0 = qRadiansToDegrees(std::atan2(-s.y(), s.x()));
    const double a1 = qRadiansToDegrees(std::atan2(-e.y(), e.x()));
    double sweep = std::fmod((dc_.clockwiseArcs ? a0 - a1 : a1 - a0) + 720, 360);
    if (sweep == 0)
        sweep = 360;
    if (dc_.clockwiseArcs)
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
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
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
    selectClipRegion(deviceToOutput_.inverted().map(area), mode);
}

void GdiCanvas::applyClip()
{
    if (dc_.clip)
        painter_.setClipRegion(*dc_.clip);
    else
        painter_.setClipping(false);
}

void GdiCanvas::intersectClip(QRectF box)
{
    const QRegion area(pixelRect(toOutput_.mapRect(box.normalized())));
    dc_.clip = dc_.clip ? dc_.clip->intersected(area) : area;
    applyClip();
}

void GdiCanvas::excludeClip(QRectF box)
{
    const QRegion area(pixelRect(toOutput_.mapRect(box.normalized())));
    const QRegion all(painter_.device()
            ? QRect(0, 0, painter_.device()->width(), painter_.device()->height())
            : QRect());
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
    const QRegion area = deviceToOutput_.map(*deviceRegion);
    const QRegion all(QRect(0, 0, painter_.device()->width(), painter_.device()->height()));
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
    path.addRegion(deviceToOutput_.map(deviceRegion));
    setRop(dc_.rop2);
    painter_.fillPath(path, brush);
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
        painter_.setClipPath(area, dc_.clip ? Qt::IntersectClip : Qt::ReplaceClip);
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

    std::vector<double> offsets;
    offsets.reserve(std::size_t(text.size()) + 1);
    double run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.push_back(run);
        if (std::size_t(i) < advances.size())
            run += advances[std::size_t(i)] * scaleX / fontScale;
        else
            run += metrics.horizontalAdvance(text[i]) + dc_.textExtra * scaleX / fontScale;
    }
    const double width = advances.empty() ? metrics.horizontalAdvance(text) : run;

    const double angle = -double(dc_.font.escapement) / 10;
    // The text's baseline direction follows the mapping's x axis.
    const QPointF along = toOutput_.map(at + QPointF(1, 0)) - origin;
    const double mappedAngle = qRadiansToDegrees(std::atan2(along.y(), along.x()));
    QTransform place;
    place.translate(origin.x(), origin.y());
    place.rotate(angle + (std::abs(mappedAngle) > 90 ? 0 : mappedAngle));
    place.scale(fontScale, fontScale);
    painter_.setTransform(place);

    double x = 0;
    const std::uint32_t horizontal = dc_.textAlign & taCenter;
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
    if (advances.empty()) {
        painter_.drawText(QPointF(x, y), text);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair draws as one character at its first half's place.
            if (text[i].isLowSurrogate())
                continue;
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            painter_.drawText(QPointF(x + offsets[std::size_t(i)], y), text.mid(i, length));
        }
    }
    painter_.restore();
    if (updatesPosition && horizontal == 0) {
        const QTransform back = toOutput_.inverted();
        dc_.position = back.map(place.map(QPointF(x + width, 0)));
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
    // A box of negative width or height mirrors the bitmap.
    const bool acrossX = box.width() < 0;
    const bool acrossY = box.height() < 0;
    const QImage shown = acrossX || acrossY ? image.mirrored(acrossX, acrossY) : image;
    if (acrossX)
        source.moveLeft(image.width() - source.right());
    if (acrossY)
        source.moveTop(image.height() - source.bottom());
    box = box.normalized();
    painter_.save();
    painter_.setTransform(toOutput_);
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
