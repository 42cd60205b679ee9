// SPDX-License-Identifier: GPL-2.0-or-later
// Plays EMF+ records. Every record's size is checked against its comment before it is read,
// every count inside it against the record; object ids, saved states and containers are
// bounded.
#include "app/picture/metafile_helper/emfplus_player.h"

#include "app/picture/metafile_header.h"
#include "app/picture/metafile_helper/cut_geometry.h"
#include "app/picture/metafile_helper/metafile_player.h"

#include <QGlyphRun>
#include <QRawFont>
#include <algorithm>
#include <cmath>

namespace metafile_helper {

namespace {

// Bounds on what one file can make the player hold: plusObjectSlots is the length of the object
// table, maxSaved limits the stack that saves and containers share, and maxObjectBytes caps an
// object gathered from parts. maxDashes counts dash periods along one stroked path.
constexpr std::size_t plusObjectSlots = 64;
constexpr std::size_t maxSaved = 4096;
constexpr int maxDepth = 3;
constexpr std::uint64_t maxObjectBytes = 256ULL << 20;
constexpr double maxDashes = 100'000;

// One bit can mean different things in different records: 0x2000 closes a line or picks the
// winding rule in shapeRecord but selects append order in transformRecord, and 0x8000 means a
// solid colour for brushes but a continued object in object().
constexpr std::uint16_t solidColor = 0x8000, compressed = 0x4000, closedOrWinding = 0x2000,
                        append = 0x2000;

// Ends playing by exception. play() restores the painter and passes it on, and drawMetafile()
// catches std::runtime_error around a nested picture, so a failure thrown out of one drops that
// picture alone.
[[noreturn]] void lie(const char* what)
{
    throw std::runtime_error(what);
}

// Callers often take an id from eight flag bits, so it can reach 255 while the table has 64 slots;
// it has to pass here before it indexes objects_.
std::uint32_t idOf(std::uint32_t value)
{
    if (value >= plusObjectSlots)
        lie("an EMF+ object id is past the table");
    return value;
}

// The Bézier segments of a cardinal spline through `p` with `tension`, from point `first`
// for `segments` segments; closed: through the last point back to the first.
QPainterPath cardinal(
    const QPolygonF& p, double tension, bool closed, qsizetype first = 0, qsizetype segments = -1)
{
    QPainterPath path;
    const qsizetype n = p.size();
    if (n < 2)
        return path;
    // Neighbours beyond the ends: a closed curve wraps, so with four points index -1 is point 3;
    // an open one repeats its end point, so index -1 is point 0 and the end tangent comes from one
    // side only.
    const auto at = [&](qsizetype i) {
        if (closed)
            return p[((i % n) + n) % n];
        return p[std::clamp<qsizetype>(i, 0, n - 1)];
    };
    const qsizetype count = closed ? n : n - 1;
    // A negative or overlong request becomes whatever is left after `first`. With four open points
    // there are three segments, so first 2 with 3 segments is cut to 1, and a first past the end
    // gives 0.
    if (segments < 0 || first + segments > count)
        segments = count - std::min(first, count);
    // Tensions past 0 to 1 bend a curve far off its points: held within a few times that.
    const double t = (std::isfinite(tension) ? std::clamp(tension, 0.0, 4.0) : 0.5) / 3;
    const auto held
        = [](QPointF p) { return QPointF(heldCoordinate(p.x()), heldCoordinate(p.y())); };
    path.moveTo(at(first));
    for (qsizetype i = first; i < first + segments; ++i) {
        // Each control point lies along the chord between a point's two neighbours. For x of 0,
        // 30, 60 and tension 0.5, t is 1/6: the open segment from 30 to 60 gets c1 = 30 + 60/6 =
        // 40 and c2 = 60 - 30/6 = 55.
        const QPointF c1 = held(at(i) + t * (at(i + 1) - at(i - 1)));
        const QPointF c2 = held(at(i + 1) - t * (at(i + 2) - at(i)));
        path.cubicTo(c1, c2, at(i + 1));
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// An arc's angles: degrees clockwise in the file, counter-clockwise in Qt.
QPainterPath arcPath(QRectF box, double start, double sweep, bool pie, bool open)
{
    QPainterPath path;
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return path;
    sweep = std::clamp(sweep, -360.0, 360.0);
    start = std::fmod(start, 360.0);
    // arcTo joins the current point to the arc's start with a line. A pie uses that for its first
    // radius, starting from the centre, and closing the path adds the second.
    if (pie) {
        path.moveTo(box.center());
        path.arcTo(box, -start, -sweep);
        path.closeSubpath();
    } else {
        // Moving to the arc's start first keeps arcTo from drawing a line from the path's default
        // position at the origin.
        path.arcMoveTo(box, -start);
        path.arcTo(box, -start, -sweep);
        if (!open)
            path.closeSubpath();
    }
    return path;
}

QPainterPath polygonPath(const QPolygonF& points, bool close)
{
    QPainterPath path;
    path.addPolygon(points);
    if (close)
        path.closeSubpath();
    return path;
}

// The rectangle a path is, when it is one with sides along the axes: a clip the painter
// keeps far more cheaply than a path.
std::optional<QRectF> rectangleOf(const QPainterPath& path)
{
    const QRectF box = path.boundingRect();
    // A closed rectangle is a move and four lines, five elements; four elements is the same
    // outline without the repeated last corner. Other counts are turned away, which only costs
    // prepare() the slower path clip.
    if (path.elementCount() != 5 && path.elementCount() != 4)
        return std::nullopt;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // The first element is compared with the last, so a four-element outline has its closing
        // edge checked too.
        const QPainterPath::Element before
            = path.elementAt(i == 0 ? path.elementCount() - 1 : i - 1);
        if (!(e.isMoveTo() || e.isLineTo()) || (e.x != box.left() && e.x != box.right())
            || (e.y != box.top() && e.y != box.bottom()) || (e.x != before.x && e.y != before.y))
            return std::nullopt;
    }
    return box;
}

// A path reaching far past the picture, in output pixels, cut to the picture and a margin:
// the painter would flatten, dash and stroke it whole at its full size.
std::optional<QPainterPath> farReaching(
    const QPainterPath& path, const QTransform& t, QSize device, bool filled, double margin)
{
    const QRectF box = t.mapRect(path.controlPointRect());
    const double side = std::max({ device.width(), device.height(), 1 });
    // A path under sixteen times the picture's longer side in both directions is left to the
    // painter as it is, and the caller draws the original. For a 1000 by 800 picture, cutting
    // starts at 16000 pixels.
    if (box.width() < 16 * side && box.height() < 16 * side)
        return std::nullopt;
    // The margin is one longer side beyond the picture plus the caller's own, so edges made by the
    // cut fall out of sight. At 1000 by 800 with margin 0 it keeps x from -1000 to 2000 and y from
    // -1000 to 1800.
    const QRectF kept = QRectF(QPointF(), QSizeF(device))
                            .adjusted(-side - margin, -side - margin, side + margin, side + margin);
    QPainterPath cut;
    cut.setFillRule(path.fillRule());
    // The polygons come out already mapped by `t`, in output pixels. The caller must therefore
    // draw the result with an identity transform and fold `t` into its brush.
    for (const QPolygonF& polygon : path.toSubpathPolygons(t)) {
        if (filled)
            cut.addPolygon(cutPolygon(polygon, kept));
        else
            cut.addPath(cutLine(polygon, kept));
    }
    return cut;
}

QPainter::CompositionMode compositionOf(bool sourceCopy)
{
    return sourceCopy ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver;
}

// Tells whether a matrix is finite and within 1e9 in its six affine entries. Drawing and clipping
// skip their work when it is not, rather than hand the painter coordinates that overflow.
bool usable(const QTransform& t)
{
    constexpr double most = 1e9;
    for (const double v : { t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy() })
        if (!std::isfinite(v) || std::abs(v) > most)
            return false;
    return true;
}

} // namespace

// The painter is borrowed and must outlive the player. fileSize limits what a continued object may
// claim, and depth counts how many metafiles this one is nested in.
EmfPlusPlayer::EmfPlusPlayer(QPainter& painter, QTransform deviceToOutput, DibBudget& budget,
    std::size_t fileSize, int depth)
    : painter_(painter)
    , deviceToOutput_(deviceToOutput)
    , budget_(budget)
    , fileSize_(fileSize)
    , depth_(depth)
{ }

// Looks at the first record alone and plays nothing: it must be the header record with its lowest
// flag bit set. Fewer than twelve bytes cannot hold a record head and give false.
bool EmfPlusPlayer::headerSaysDual(std::string_view records)
{
    if (records.size() < 12)
        return false;
    RecordReader r(records);
    const std::uint16_t type = r.u16();
    const std::uint16_t flags = r.u16();
    return type == 0x4001 && (flags & 1) != 0;
}

// Plays the records of one comment. Objects, graphics state, a half-gathered object and the end
// mark are not reset here, so they carry over to the next call on the same player.
void EmfPlusPlayer::play(std::string_view records)
{
    gdi_ = false;
    // The restore that ends each call gives the painter back its earlier clip, so the remembered
    // one no longer describes it and prepare() must set it afresh.
    clipSet_.reset();
    painter_.save();
    std::size_t at = 0;
    try {
        while (!ended_ && records.size() - at >= 12) {
            RecordReader head(records.substr(at, 12));
            const std::uint16_t type = head.u16();
            const std::uint16_t flags = head.u16();
            const std::uint32_t size = head.u32();
            const std::uint32_t dataSize = head.u32();
            // The tests run in this order so that size - 12 cannot wrap. A record of size 28 may
            // carry at most 16 data bytes. Keeping size within what is left also keeps `at` from
            // passing the end in the loop's subtraction.
            if (size < 12 || size > records.size() - at || dataSize > size - 12)
                lie("an EMF+ record runs past its comment");
            // The reader sees only the data, while `at` moves on by the whole record, so padding
            // between the two is stepped over.
            RecordReader r(records.substr(at + 12, dataSize));
            record(type, flags, r);
            at += size;
        }
    } catch (...) {
        // The save above has to be matched on the way out by exception as well, or the caller's
        // painter would keep this comment's clip and transform.
        painter_.restore();
        throw;
    }
    painter_.restore();
}

void EmfPlusPlayer::record(std::uint16_t type, std::uint16_t flags, RecordReader& r)
{
    switch (type) {
    case 0x4001: { // header
        r.skip(8); // version, flags
        // A resolution of zero or of 100,000 and more is ignored and the earlier dpi_ stays, since
        // physical units are converted with it.
        const std::uint32_t dpi = r.u32();
        if (dpi > 0 && dpi < 100'000)
            dpi_ = dpi;
        break;
    }
    case 0x4002:
        ended_ = true;
        break;
    case 0x4004:
        gdi_ = true;
        break;
    case 0x4008:
        object(flags, r);
        break;
    case 0x4009: { // clear
        const QColor color = argb(r.u32());
        prepare(deviceToOutput_);
        painter_.fillRect(painter_.window(), color);
        break;
    }
    case 0x401A:
    case 0x401B:
        drawImage(flags, r, type == 0x401B);
        break;
    case 0x401C:
        drawString(flags, r);
        break;
    case 0x4036:
        drawDriverString(flags, r);
        break;
    default:
        // The ranges hand over whole families of records; image and string records between them
        // were taken by the cases above. Anything else goes to stateRecord(), which ignores types
        // it does not know.
        if (type >= 0x400A && type <= 0x4019)
            shapeRecord(type, flags, r);
        else if (type >= 0x402A && type <= 0x4030)
            transformRecord(type, flags, r);
        else if (type >= 0x4031 && type <= 0x4035)
            clipRecord(type, flags, r);
        else
            stateRecord(type, flags, r);
        break;
    }
}

void EmfPlusPlayer::object(std::uint16_t flags, RecordReader& r)
{
    const std::uint32_t id = idOf(flags & 0xFF);
    const std::uint32_t type = (flags >> 8) & 0x7F;
    // Without the top bit the record holds a whole object, and it discards any object still being
    // gathered, even one for another id.
    if ((flags & 0x8000) == 0) {
        pending_.reset();
        objects_[id] = readPlusObject(type, r.bytes(r.left()), budget_);
        return;
    }
    // An object continued over several records: each gives its whole size, then a part.
    const std::uint32_t total = r.u32();
    // Checked on the claimed total, before any part is stored, so a small record cannot start a
    // gathering larger than the file or 256 MiB.
    if (total > fileSize_ || total > maxObjectBytes)
        lie("an EMF+ object claims more than the file holds");
    // A part continues the gathering only if id, type and total all agree; otherwise the old parts
    // are dropped and a new object begins with this one.
    if (!pending_ || pending_->id != id || pending_->type != type || pending_->total != total)
        pending_ = Pending { id, type, total, {} };
    const std::string_view part = r.bytes(r.left());
    // The gathered data never exceeds total, so the subtraction cannot wrap. With 60 of 100 bytes
    // held, a part of 40 completes the object and one of 41 throws.
    if (part.size() > total - pending_->data.size())
        lie("an EMF+ object's parts exceed its size");
    pending_->data.append(part);
    if (pending_->data.size() == total) {
        // Moved out and cleared before parsing, so an object that fails to parse leaves no
        // finished gathering behind.
        const Pending done = std::move(*pending_);
        pending_.reset();
        objects_[id] = readPlusObject(type, done.data, budget_);
    }
}

// Gives null when the slot is empty or holds another kind of object, which callers must test; an
// id past the table throws instead. The pointer is good only until an object record replaces the
// slot.
template <typename T> const T* EmfPlusPlayer::objectAs(std::uint32_t id) const
{
    return std::get_if<T>(&objects_[idOf(id)]);
}

// Page unit and page scale together: inches at 96 dpi with a page scale of 0.5 make 48 pixels per
// unit.
double EmfPlusPlayer::pagePixelsPerUnit() const
{
    return unitToPixels(state_.pageUnit, dpi_) * state_.pageScale;
}

// Qt applies the leftmost matrix first: world, page, container, pixel offset, then device to
// output. With a world shift of 10, a page factor of 2, no container and an offset of -0.5, x = 5
// becomes 15, 30, then 29.5 before the device step.
QTransform EmfPlusPlayer::worldToOutput() const
{
    const double page = pagePixelsPerUnit();
    QTransform offset;
    offset.translate(state_.pixelOffset, state_.pixelOffset);
    return state_.world * QTransform::fromScale(page, page) * state_.container * offset
        * deviceToOutput_;
}

// Brings the painter in line with the current state. It must be called just before each drawing
// call, with the transform for that call, because records change state_ without touching the
// painter.
void EmfPlusPlayer::prepare(const QTransform& toOutput)
{
    // A clip is made anew by the painter each time it is set: only when it changed.
    if (!clipSet_ || *clipSet_ != state_.clip) {
        // The clip is stored in output pixels, and the painter reads a clip through its current
        // transform, so that has to be identity while the clip is set.
        painter_.setTransform(QTransform());
        if (!state_.clip)
            painter_.setClipping(false);
        else if (const auto box = rectangleOf(*state_.clip))
            painter_.setClipRect(*box);
        else
            painter_.setClipPath(*state_.clip);
        clipSet_ = state_.clip;
    }
    painter_.setTransform(toOutput);
    painter_.setRenderHint(QPainter::Antialiasing, state_.antialias);
    painter_.setRenderHint(QPainter::TextAntialiasing, state_.textAntialias);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_.setCompositionMode(compositionOf(state_.sourceCopy));
}

// With the solid flag the number is the colour itself; without it, it is an id in the object
// table. Nothing is returned when that slot holds no brush.
std::optional<PlusBrush> EmfPlusPlayer::brushOf(std::uint16_t flags, std::uint32_t brush) const
{
    if (flags & solidColor)
        return PlusBrush { QBrush(argb(brush)), false };
    if (const auto* b = objectAs<PlusBrush>(brush))
        return *b;
    return std::nullopt;
}

void EmfPlusPlayer::fill(const QPainterPath& path, std::uint16_t flags, std::uint32_t brush)
{
    const QTransform t = worldToOutput();
    if (!usable(t))
        return;
    const auto plus = brushOf(flags, brush);
    if (!plus)
        return;
    QBrush qt = plus->brush;
    if (plus->devicePattern) { // in output pixels, from the rendering origin
        // The painter applies `t` to the brush as well as to the path. Multiplying by the inverse
        // of `t` cancels that, leaving only the shift to the rendering origin, so the hatch keeps
        // its size however the world is scaled.
        const QPointF origin = deviceToOutput_.map(renderingOrigin_);
        qt.setTransform(QTransform::fromTranslate(origin.x(), origin.y()) * t.inverted());
    }
    if (const auto lines = farReaching(path, t, painter_.window().size(), true, 0)) {
        // The cut path is in output pixels and drawn untransformed, so the brush must carry `t`
        // itself. For a hatch this meets the inverse set above and leaves the shift alone.
        qt.setTransform(qt.transform() * t);
        prepare(QTransform());
        painter_.fillPath(*lines, qt);
        return;
    }
    prepare(t);
    painter_.fillPath(path, qt);
}

void EmfPlusPlayer::stroke(const QPainterPath& path, std::uint32_t pen)
{
    const auto* p = objectAs<PlusPen>(pen);
    const QTransform t = worldToOutput();
    if (!p || !usable(t))
        return;
    QPen qt = p->pen;
    // The width in world units; thinner than an output pixel: one pixel, as GDI+ draws it.
    double width = p->width;
    // Units 0 and 1 are taken as world units. Others go to pixels and are divided by the page
    // factor that `t` will multiply in again: half an inch at 96 dpi is 48 pixels, or 24 units on
    // a page of 2 pixels per unit.
    if (p->unit != 0 && p->unit != 1)
        width = width * unitToPixels(p->unit, dpi_) / std::max(pagePixelsPerUnit(), 1e-9);
    // One linear scale for a matrix that may stretch unevenly, from its area: 2 across and 8 down
    // gives 4.
    const double scale = std::sqrt(std::abs(t.determinant()));
    // Wider than four pictures: as wide as that, which covers as much of the picture.
    const QSize device = painter_.window().size();
    width = std::min(
        width, 4.0 * std::max({ device.width(), device.height(), 1 }) / std::max(scale, 1e-9));
    // A cosmetic pen keeps its one-pixel width whatever the transform, so a thin line does not
    // fade away when the drawing is scaled down.
    if (width * scale < 1) {
        qt.setWidthF(1);
        qt.setCosmetic(true);
    } else {
        qt.setWidthF(width);
    }
    // Dashes along a line far longer than the picture would be counted in millions by the
    // painter's dasher: past a hundred thousand the line is drawn solid.
    if (qt.style() != Qt::SolidLine && qt.style() != Qt::NoPen) {
        // Dash lengths are multiples of the pen width, so the period in pixels is their sum times
        // the drawn width. A pattern of 3 and 1 on a 2-pixel pen repeats every 8 pixels and is
        // kept below 800,000 pixels of line.
        double period = 0;
        for (const double d : qt.dashPattern())
            period += d;
        period *= std::max(width * scale, 1.0);
        // Written as a negated less-than so that a length that is not a number also falls to the
        // solid line.
        if (!(t.map(path).length() < period * maxDashes))
            qt.setStyle(Qt::SolidLine);
    }
    if (const auto lines = farReaching(path, t, painter_.window().size(), false, width * scale)) {
        // The cut path is already in output pixels, so the width must be too; a cosmetic pen is at
        // one pixel already.
        if (!qt.isCosmetic())
            qt.setWidthF(width * scale);
        qt.setBrush([&] {
            QBrush b = qt.brush();
            b.setTransform(b.transform() * t);
            return b;
        }());
        prepare(QTransform());
        painter_.strokePath(*lines, qt);
        return;
    }
    prepare(t);
    painter_.strokePath(path, qt);
}

void EmfPlusPlayer::shapeRecord(std::uint16_t type, std::uint16_t flags, RecordReader& r)
{
    const bool small = (flags & compressed) != 0;
    const std::uint32_t flagId = flags & 0xFF; // the pen, path or region in the flags
    switch (type) {
    case 0x400A: { // fill rects
        const std::uint32_t brush = r.u32();
        const std::uint32_t count = r.u32();
        // The count is tested against the bytes left before the loop, at 8 bytes a compressed
        // rectangle and 16 otherwise, so a huge count fails at once instead of growing the path.
        r.require(count, small ? 8 : 16);
        QPainterPath path;
        for (std::uint32_t i = 0; i < count; ++i)
            path.addRect(readPlusRect(r, small));
        fill(path, flags, brush);
        break;
    }
    case 0x400B: { // draw rects
        const std::uint32_t count = r.u32();
        r.require(count, small ? 8 : 16);
        QPainterPath path;
        for (std::uint32_t i = 0; i < count; ++i)
            path.addRect(readPlusRect(r, small));
        stroke(path, flagId);
        break;
    }
    case 0x400C: { // fill polygon
        const std::uint32_t brush = r.u32();
        const QPolygonF points = readPlusPoints(r, r.u32(), flags);
        fill(polygonPath(points, true), flags, brush);
        break;
    }
    case 0x400D: { // draw lines
        const QPolygonF points = readPlusPoints(r, r.u32(), flags);
        stroke(polygonPath(points, (flags & closedOrWinding) != 0), flagId);
        break;
    }
    case 0x400E: { // fill ellipse
        const std::uint32_t brush = r.u32();
        QPainterPath path;
        path.addEllipse(readPlusRect(r, small));
        fill(path, flags, brush);
        break;
    }
    case 0x400F: {
        QPainterPath path;
        path.addEllipse(readPlusRect(r, small));
        stroke(path, flagId);
        break;
    }
    case 0x4010: { // fill pie
        const std::uint32_t brush = r.u32();
        // Separate declarators are read in order, start before sweep. As two arguments of one call
        // their reads could happen in either order.
        const double start = r.f32(), sweep = r.f32();
        fill(arcPath(readPlusRect(r, small), start, sweep, true, false), flags, brush);
        break;
    }
    case 0x4011:
    case 0x4012: { // draw pie, draw arc
        const double start = r.f32(), sweep = r.f32();
        stroke(arcPath(readPlusRect(r, small), start, sweep, type == 0x4011, true), flagId);
        break;
    }
    case 0x4013: { // fill region
        const std::uint32_t brush = r.u32();
        if (const auto* region = objectAs<PlusRegion>(flagId)) {
            QPainterPath area = region->area;
            // fill() maps its path from world to output, so an everywhere region is given as the
            // output window mapped back to world units.
            if (region->infinite)
                area.addRect(worldToOutput().inverted().mapRect(QRectF(painter_.window())));
            fill(area, flags, brush);
        }
        break;
    }
    case 0x4014: { // fill path
        const std::uint32_t brush = r.u32();
        if (const auto* path = objectAs<QPainterPath>(flagId))
            fill(*path, flags, brush);
        break;
    }
    case 0x4015: { // draw path: the path's id in the flags, the pen's in the record
        const std::uint32_t pen = r.u32();
        if (const auto* path = objectAs<QPainterPath>(flagId))
            stroke(*path, pen);
        break;
    }
    case 0x4016: { // fill closed curve
        const std::uint32_t brush = r.u32();
        const double tension = r.f32();
        QPainterPath path = cardinal(readPlusPoints(r, r.u32(), flags), tension, true);
        path.setFillRule((flags & closedOrWinding) ? Qt::WindingFill : Qt::OddEvenFill);
        fill(path, flags, brush);
        break;
    }
    case 0x4017: {
        const double tension = r.f32();
        stroke(cardinal(readPlusPoints(r, r.u32(), flags), tension, true), flagId);
        break;
    }
    case 0x4018: { // draw curve: its segments from an offset
        const double tension = r.f32();
        const std::uint32_t offset = r.u32();
        const std::uint32_t segments = r.u32();
        const QPolygonF points = readPlusPoints(r, r.u32(), flags);
        // An offset or segment count outside the points draws nothing, which also covers an empty
        // list. A pair that only overruns together passes here and is trimmed by cardinal().
        if (offset < std::uint32_t(points.size()) && segments < std::uint32_t(points.size()))
            stroke(cardinal(points, tension, false, offset, segments), flagId);
        break;
    }
    case 0x4019: { // draw Béziers
        const QPolygonF points = readPlusPoints(r, r.u32(), flags);
        QPainterPath path;
        if (!points.isEmpty())
            path.moveTo(points[0]);
        // After the first point, each three make one curve, starting where the last ended. Seven
        // points give two curves; six give one, and the two left over are not drawn.
        for (qsizetype i = 1; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        stroke(path, flagId);
        break;
    }
    default:
        break;
    }
}

// Builds the record's matrix in `m` and joins it to the world transform at the end. Reset and page
// transform return early because they have no matrix to join.
void EmfPlusPlayer::transformRecord(std::uint16_t type, std::uint16_t flags, RecordReader& r)
{
    QTransform m;
    switch (type) {
    case 0x402A:
    case 0x402C: {
        const double m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32(), dx = r.f32(),
                     dy = r.f32();
        m = QTransform(m11, m12, m21, m22, dx, dy);
        break;
    }
    case 0x402B:
        state_.world = QTransform();
        return;
    case 0x402D: {
        // The first number is read into a variable because the order in which call arguments are
        // evaluated is not fixed, and the two could be swapped.
        const double dx = r.f32();
        m.translate(dx, r.f32());
        break;
    }
    case 0x402E: {
        const double sx = r.f32();
        m.scale(sx, r.f32());
        break;
    }
    case 0x402F:
        m.rotate(r.f32());
        break;
    case 0x4030: { // page transform
        const double scale = r.f32();
        // A scale outside the range leaves the page unit unchanged as well, so unit and scale
        // always come from the same record.
        if (std::isfinite(scale) && scale > 0 && scale < 1e6) {
            state_.pageUnit = flags & 0xFF;
            state_.pageScale = scale;
        }
        return;
    }
    default:
        return;
    }
    if (!usable(m))
        return;
    // Append applies the new matrix after the world transform, the default before it. With a world
    // scale of 2 and a new shift of 10, x = 1 goes to 12 when appended and to 22 otherwise.
    if (type == 0x402A)
        state_.world = m;
    else if (flags & append)
        state_.world = state_.world * m;
    else
        state_.world = m * state_.world;
}

void EmfPlusPlayer::stateRecord(std::uint16_t type, std::uint16_t flags, RecordReader& r)
{
    switch (type) {
    case 0x401E:
        state_.antialias = (flags & 1) != 0;
        break;
    case 0x401F: {
        const int hint = flags & 0xFF;
        state_.textAntialias = hint != 1 && hint != 2;
        break;
    }
    case 0x4022: { // pixel offset: half a pixel for high quality and half
        const int mode = flags & 0xFF;
        state_.pixelOffset = mode == 2 || mode == 4 ? -0.5 : 0;
        break;
    }
    case 0x4023:
        state_.sourceCopy = (flags & 0xFF) == 1;
        break;
    case 0x401D: { // rendering origin: where hatches start, in device units
        // The origin is kept outside state_, so restoring a saved state does not bring an earlier
        // one back.
        const double x = r.s32();
        renderingOrigin_ = QPointF(x, r.s32());
        break;
    }
    case 0x4025: // save
    case 0x4027: // begin container
    case 0x4028: { // begin container, no parameters
        QRectF destination, source;
        if (type == 0x4027) {
            destination = readRectF(r);
            source = readRectF(r);
        }
        // The index follows the two rectangles when there are any, so they must be read first. A
        // later restore or end of container names the state by this number.
        const std::uint32_t index = r.u32();
        if (saved_.size() >= maxSaved)
            lie("too many EMF+ states saved");
        // Saves and containers share one stack, and the state is copied before a container changes
        // it, so ending the container brings the outer transforms and clip back.
        saved_.emplace_back(index, state_);
        if (type == 0x4025)
            break;
        // Inside a container its drawing starts untransformed, within the container's place.
        const double page = pagePixelsPerUnit();
        QTransform place;
        if (type == 0x4027) {
            const double unit = unitToPixels(flags & 0xFF, dpi_);
            source = QRectF(source.topLeft() * unit, source.size() * unit);
            // An empty source would divide by zero, so the place stays identity. Otherwise source
            // is fitted to destination: 50 wide onto 100 doubles, and the source's corner lands on
            // the destination's.
            if (source.width() != 0 && source.height() != 0) {
                place.translate(destination.x(), destination.y());
                place.scale(
                    destination.width() / source.width(), destination.height() / source.height());
                place.translate(-source.x(), -source.y());
            }
        }
        // The place comes first, then the outer world, page and container, so nested containers
        // accumulate in one matrix. `page` was taken above, before the page fields are reset.
        const QTransform container
            = place * state_.world * QTransform::fromScale(page, page) * state_.container;
        if (!usable(container))
            break;
        state_.container = container;
        state_.world = QTransform();
        state_.pageUnit = 1;
        state_.pageScale = 1;
        // The clip on entry becomes the container's limit: combineClip() cuts later clips to it
        // and a clip reset returns to it.
        state_.containerClip = state_.clip;
        break;
    }
    case 0x4026: // restore
    case 0x4029: { // end container
        const std::uint32_t index = r.u32();
        // The search runs from the newest entry, so of several with the same index the latest
        // wins. An index not found leaves the state as it is.
        const auto found = std::find_if(saved_.rbegin(), saved_.rend(),
            [index](const auto& entry) { return entry.first == index; });
        if (found == saved_.rend())
            break;
        state_ = found->second;
        // The base of a reverse iterator is one past its element, hence the step back. The entry
        // goes together with all newer ones: with 1, 2 and 3 saved, restoring 2 leaves only 1.
        saved_.erase(std::prev(found.base()), saved_.end());
        break;
    }
    default:
        break;
    }
}

// A missing path means everywhere, both for the current clip and for the new area, and is turned
// into an infinite region for combining and back again afterwards.
void EmfPlusPlayer::combineClip(const std::optional<QPainterPath>& area, std::uint32_t mode)
{
    const PlusRegion current { state_.clip.value_or(QPainterPath()), !state_.clip };
    const PlusRegion next { area.value_or(QPainterPath()), !area };
    const PlusRegion combined = combineRegions(current, next, mode);
    state_.clip = combined.infinite ? std::nullopt : std::optional(combined.area);
    // Replace or union could reach past the container, so a bounded result is cut to the
    // container's clip once more.
    if (state_.clip && state_.containerClip)
        state_.clip = state_.clip->intersected(*state_.containerClip);
}

// Areas are mapped to output pixels when their record is played, so a later change of the world
// transform does not move a clip already set.
void EmfPlusPlayer::clipRecord(std::uint16_t type, std::uint16_t flags, RecordReader& r)
{
    const std::uint32_t mode = (flags >> 8) & 0x0F;
    const QTransform t = worldToOutput();
    if (!usable(t))
        return;
    switch (type) {
    case 0x4031:
        state_.clip = state_.containerClip;
        break;
    case 0x4032: {
        QPainterPath area;
        area.addRect(readRectF(r).normalized());
        combineClip(t.map(area), mode);
        break;
    }
    case 0x4033:
        if (const auto* path = objectAs<QPainterPath>(flags & 0xFF))
            combineClip(t.map(*path), mode);
        break;
    case 0x4034:
        if (const auto* region = objectAs<PlusRegion>(flags & 0xFF))
            combineClip(region->infinite ? std::nullopt : std::optional(t.map(region->area)), mode);
        break;
    case 0x4035: {
        const double dx = r.f32(), dy = heldCoordinate(r.f32());
        // Subtracting the mapped origin leaves only the part of `t` that acts on a distance: with
        // a scale of 2 and a shift of 100, a dx of 5 gives 110 - 100 = 10. With no clip there is
        // nothing to move.
        const QPointF by = t.map(QPointF(heldCoordinate(dx), dy)) - t.map(QPointF());
        if (state_.clip)
            state_.clip->translate(by);
        break;
    }
    default:
        break;
    }
}

// Plays a nested metafile into a picture of its own and draws that as an image. The corners are
// top left, top right and bottom left, and all three are needed to size and place it.
void EmfPlusPlayer::drawMetafile(const std::string& bytes, const QPolygonF& corners)
{
    if (depth_ >= maxDepth)
        return;
    // Played at the size it takes on the output, within the output's own size.
    const QPolygonF out = worldToOutput().map(corners);
    const double w = QLineF(out[0], out[1]).length(), h = QLineF(out[0], out[2]).length();
    const QSize device = painter_.device()
        ? QSize(painter_.device()->width(), painter_.device()->height())
        : QSize();
    // Rounded up to at least one pixel and at most the device's size: a width of 250.2 gives 251,
    // or 200 on a device 200 wide. The inner maximum keeps the upper limit from falling below the
    // lower when there is no device.
    const QSize pixels(int(std::clamp(std::ceil(w), 1.0, double(std::max(device.width(), 1)))),
        int(std::clamp(std::ceil(h), 1.0, double(std::max(device.height(), 1)))));
    // Charged before the picture is allocated. The nested player gets the same budget, so pictures
    // within pictures draw on one allowance.
    if (!budget_.take(std::uint64_t(pixels.width()) * std::uint64_t(pixels.height())))
        return;
    QImage picture(pixels, QImage::Format_RGB32);
    if (picture.isNull())
        return;
    picture.fill(Qt::white);
    try {
        // The inner painter lives only in this block, so it has finished with the picture before
        // the picture is drawn below.
        QPainter inner(&picture);
        inner.setRenderHint(QPainter::Antialiasing);
        const Nesting nesting { budget_, depth_ + 1 };
        switch (forms::metafileKindOf(bytes)) {
        case forms::MetafileKind::Emf:
            playEmf(bytes, inner, pixels, nesting);
            break;
        case forms::MetafileKind::Wmf:
            playWmf(bytes, inner, pixels, nesting);
            break;
        case forms::MetafileKind::None:
            return;
        }
    } catch (const std::runtime_error&) {
        return;
    }
    const QRectF source(0, 0, pixels.width(), pixels.height());
    // The steps in world units for one picture pixel across and down: corners 50 apart over 100
    // pixels give 0.5. Slanted corners give a rotated or sheared picture.
    const QPointF u = (corners[1] - corners[0]) / source.width();
    const QPointF v = (corners[2] - corners[0]) / source.height();
    const QTransform place(u.x(), u.y(), v.x(), v.y(), corners[0].x(), corners[0].y());
    prepare(place * worldToOutput());
    painter_.drawImage(QPointF(), picture);
}

void EmfPlusPlayer::drawImage(std::uint16_t flags, RecordReader& r, bool points)
{
    const std::uint32_t id = flags & 0xFF;
    r.skip(8); // image attributes, source unit
    const QRectF source = readRectF(r);
    QPolygonF corners;
    if (points) {
        const std::uint32_t count = r.u32();
        if (count != 3)
            lie("an EMF+ image is placed by other than three points");
        corners = readPlusPoints(r, count, flags);
    } else {
        const QRectF box = readPlusRect(r, (flags & compressed) != 0);
        corners << box.topLeft() << box.topRight() << box.bottomLeft();
    }
    const auto* image = objectAs<PlusImage>(id);
    if (!image)
        return;
    if (!image->metafile.empty()) {
        drawMetafile(image->metafile, corners);
        return;
    }
    if (image->bitmap.isNull() || source.width() == 0 || source.height() == 0)
        return;
    const QTransform t = worldToOutput();
    const QPointF u = (corners[1] - corners[0]) / source.width();
    const QPointF v = (corners[2] - corners[0]) / source.height();
    QTransform place(u.x(), u.y(), v.x(), v.y(), corners[0].x(), corners[0].y());
    // The source's corner is moved to the origin before scaling. For a source from x = 20, 40
    // wide, placed from 100 to 180, the step is 2: x = 20 lands on 100 and x = 60 on 180.
    place = QTransform::fromTranslate(-source.x(), -source.y()) * place;
    if (!usable(place * t))
        return;
    prepare(place * t);
    // Source and target are the same rectangle because the transform does all the placing.
    painter_.drawImage(source, image->bitmap, source);
}

bool EmfPlusPlayer::drawableText(double em, const QTransform& t) const
{
    // Letters over twice the picture's size along either axis, or under a tenth of a pixel,
    // are left out: the painter's glyph cache would hold them whole.
    if (!usable(t))
        return false;
    // The drawn lengths of one em along the text and across it. Testing the smaller as well as the
    // larger also drops text squashed flat in one direction.
    const double along = std::hypot(t.m11(), t.m12()) * em;
    const double across = std::hypot(t.m21(), t.m22()) * em;
    const double largest = std::max(painter_.window().width(), painter_.window().height());
    return std::min(along, across) >= 0.1 && std::max(along, across) <= 2 * largest;
}

// Returns the font at a fixed size and its real size through `em`, in world units. `em` is set
// only when the slot holds a font.
std::optional<QFont> EmfPlusPlayer::qtFont(std::uint32_t id, double& em) const
{
    const auto* font = objectAs<PlusFont>(id);
    if (!font)
        return std::nullopt;
    em = font->emSize;
    if (font->unit != 0)
        em = em * unitToPixels(font->unit, dpi_) / std::max(pagePixelsPerUnit(), 1e-9);
    QFont qt(font->family.isEmpty() ? QStringLiteral("Arial") : font->family);
    // Pixel sizes are whole numbers, so the font is made at 1000 and the callers scale by em /
    // 1000: an em of 12.5 becomes a factor of 0.0125 with nothing rounded.
    qt.setPixelSize(1000);
    qt.setBold((font->style & 1) != 0);
    qt.setItalic((font->style & 2) != 0);
    qt.setUnderline((font->style & 4) != 0);
    qt.setStrikeOut((font->style & 8) != 0);
    return qt;
}

void EmfPlusPlayer::drawString(std::uint16_t flags, RecordReader& r)
{
    const std::uint32_t brush = r.u32();
    const std::uint32_t formatId = r.u32();
    const std::uint32_t length = r.u32();
    const QRectF layout = readRectF(r);
    r.require(length, 2);
    QString text;
    text.reserve(qsizetype(length));
    for (std::uint32_t i = 0; i < length; ++i)
        text.append(QChar(r.u16()));
    double em = 0;
    const auto font = qtFont(flags & 0xFF, em);
    const QTransform t = worldToOutput();
    if (!font || !drawableText(em, t))
        return;
    PlusStringFormat format;
    // A format id past the table means the default format here; asking objectAs() for it would
    // throw and end the drawing.
    if (const auto* f = formatId < plusObjectSlots ? objectAs<PlusStringFormat>(formatId) : nullptr)
        format = *f;
    const double scale = em / 1000;
    int align = format.align == 1 ? Qt::AlignHCenter
        : format.align == 2       ? Qt::AlignRight
                                  : Qt::AlignLeft;
    align |= format.lineAlign == 1 ? Qt::AlignVCenter
        : format.lineAlign == 2    ? Qt::AlignBottom
                                   : Qt::AlignTop;
    const bool wraps = layout.width() > 0 && layout.height() > 0 && (format.flags & 0x1000) == 0;
    if (wraps)
        align |= Qt::TextWordWrap;
    // The box goes into the font's 1000-pixel space, where the text is laid out: 120 units wide at
    // an em of 12 is 10000. A box without width or height shrinks to a point that only anchors the
    // text.
    QRectF box(layout.topLeft() / scale, layout.size() / scale);
    if (layout.width() <= 0 || layout.height() <= 0)
        box.setSize(QSizeF(0, 0));
    prepare(QTransform::fromScale(scale, scale) * t);
    painter_.setFont(*font);
    painter_.setPen(QPen(brushOf(flags, brush).value_or(PlusBrush {}).brush, 0));
    // Kept inside its box unless the format says not to (or there is no box).
    if (box.isEmpty() || (format.flags & 0x4000) != 0)
        align |= Qt::TextDontClip;
    painter_.drawText(box, align, text);
}

void EmfPlusPlayer::drawDriverString(std::uint16_t flags, RecordReader& r)
{
    const std::uint32_t brush = r.u32();
    const std::uint32_t options = r.u32();
    const std::uint32_t matrixPresent = r.u32();
    const std::uint32_t count = r.u32();
    // Two bytes of glyph and eight of position for each entry, checked before the vector is sized
    // by the count.
    r.require(count, 2 + 8);
    std::vector<std::uint16_t> glyphs(count);
    for (auto& g : glyphs)
        g = r.u16();
    // Flags of 0 read the positions as plain floats, whatever this record's own flags are.
    QPolygonF positions = readPlusPoints(r, count, 0);
    QTransform matrix;
    if (matrixPresent) {
        const double m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32(), dx = r.f32(),
                     dy = r.f32();
        matrix = QTransform(m11, m12, m21, m22, dx, dy);
    }
    double em = 0;
    const auto font = qtFont(flags & 0xFF, em);
    const QTransform t = matrix * worldToOutput();
    if (!font || count == 0 || !drawableText(em, t))
        return;
    const double scale = em / 1000;
    const QRawFont raw = QRawFont::fromFont(*font);
    QVector<quint32> indexes;
    if (options & 1) { // characters, not glyph indexes
        QString text;
        for (const auto g : glyphs)
            text.append(QChar(g));
        indexes = raw.glyphIndexesForString(text);
    } else {
        for (const auto g : glyphs)
            indexes.append(g);
    }
    // Glyphs and positions are paired by index. Characters may give fewer glyphs than code units,
    // as a surrogate pair does, and then the run is not drawn.
    if (indexes.size() != qsizetype(count))
        return;
    QVector<QPointF> at;
    at.reserve(qsizetype(count));
    // Only the first position is used, then the pen moves by each glyph's advance in the
    // 1000-pixel space. At an em of 20 a start of 100 is 5000 there; an advance of 500 puts the
    // next glyph at 5500, drawn at 110.
    if (options & 4) { // positions after the first from the font's own advances
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
        QPointF pen = positions[0] / scale;
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            at << pen;
            pen += advances.value(i);
        }
    } else {
        for (const QPointF& p : positions)
            at << p / scale;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(at);
    prepare(QTransform::fromScale(scale, scale) * t);
    painter_.setPen(QPen(brushOf(flags, brush).value_or(PlusBrush {}).brush, 0));
    painter_.drawGlyphRun(QPointF(), run);
}

} // namespace metafile_helper
