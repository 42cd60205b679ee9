// SPDX-License-Identifier: GPL-2.0-or-later
// Plays the records of an EMF file. Every record's size is checked against the file before
// it is read, and every count inside it against the record.
#include "app/picture/metafile_helper/embedded_metafile.h"
#include "app/picture/metafile_helper/emfplus_player.h"
#include "app/picture/metafile_helper/gdi_text.h"
#include "app/picture/metafile_helper/metafile_player.h"
#include "app/picture/metafile_helper/record_reader.h"

#include <cmath>
#include <stdexcept>

namespace metafile_helper {

namespace {

// Draws an EMF file onto a QPainter by walking its records in file order. The file is scanned once
// without drawing, to learn whether its own records draw and whether its EMF+ records should take
// over; the header then gives the mapping from device units to output pixels. Each record goes by
// its type number to a handler that reads fields in file order and calls the canvas. Order
// matters, because records change the device context and object table that later records draw
// with. A record that fails is dropped alone, while a record size that does not fit ends the
// playing.
constexpr std::uint32_t emfPlusComment = 0x2B464D45; // "EMF+"

// Edges come as left, top, right, bottom, and separate declarators are initialized in that order,
// so the reads follow the file. The result is neither normalized nor widened: 0, 0, 99, 49 gives a
// width of 99, and a caller that means inclusive edges adds 1 itself.
QRectF readRectL(RecordReader& r)
{
    const double left = r.s32(), top = r.s32(), right = r.s32(), bottom = r.s32();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPointF readPointL(RecordReader& r)
{
    // The x is read in a statement of its own because C++ leaves the evaluation order of function
    // arguments open; two reads inside one call could swap x and y. The same pattern recurs
    // wherever two reads build one value.
    const double x = r.s32();
    return QPointF(x, r.s32());
}

QPolygonF readPoints(RecordReader& r, std::uint32_t count, bool small)
{
    // A point takes 4 bytes as two 16-bit values or 8 as two 32-bit ones. The count comes from the
    // file, so it is checked against the record before memory is reserved for it.
    r.require(count, small ? 4 : 8);
    QPolygonF points;
    points.reserve(qsizetype(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        if (small) {
            const double x = r.s16();
            points << QPointF(x, r.s16());
        } else {
            points << readPointL(r);
        }
    }
    return points;
}

// A region's rectangles (RGNDATA), in device units.
QRegion readRegion(RecordReader& r)
{
    // The fields skipped and read here make up the 32-byte RGNDATA header (8 + 4 + 4 + 16); the
    // rectangles follow at 16 bytes each. EXTSELECTCLIPRGN below relies on the same 32 bytes to
    // tell whether a region is present.
    r.skip(8); // dwSize, iType
    const std::uint32_t count = r.u32();
    r.skip(4 + 16); // nRgnSize, rcBound
    r.require(count, 16);
    QRegion region;
    for (std::uint32_t i = 0; i < count; ++i) {
        const QRectF box = readRectL(r);
        region += pixelRect(box);
    }
    return region;
}

// A bitmap of a record: header and colours at offBmi, pixels at offBits.
// Its colour table holds colours, or with `usage` DIB_PAL_COLORS indices into the palette the
// canvas has selected.
std::optional<QImage> readBitmap(const RecordReader& r, std::uint32_t offBmi, std::uint32_t cbBmi,
    std::uint32_t offBits, std::uint32_t cbBits, std::uint32_t usage, GdiCanvas& canvas)
{
    // A header size of zero is how a record says it has no bitmap. Callers get the same empty
    // result for a bitmap that cannot be decoded, so they cannot tell the two apart.
    if (cbBmi == 0)
        return std::nullopt;
    // Offsets count from the record's start, type and size fields included, and not from the
    // reading position. The reader is const here, so decoding never disturbs the fields a caller
    // still has to read.
    return decodeDib(r.bytesAt(offBmi, cbBmi), r.bytesAt(offBits, cbBits), canvas.dibBudget(),
        usage == 1 ? &canvas.paletteColors() : nullptr);
}

// Holds the state of one playing. The constructor settles everything that depends on the file as a
// whole, and play() then feeds the records through record(), which the private handlers serve.
class EmfPlayer
{
public:
    EmfPlayer(std::string_view bytes, QPainter& painter, QSize pixels, Nesting nesting);
    void play();

private:
    void record(std::uint32_t type, RecordReader& r);
    void polyPoly(RecordReader& r, bool small, bool closed);
    void createPen(RecordReader& r);
    void extCreatePen(RecordReader& r);
    void createBrush(RecordReader& r);
    void createPatternBrush(RecordReader& r);
    void createFont(RecordReader& r);
    void text(RecordReader& r, bool wide);
    void emrText(RecordReader& r, bool wide);
    void smallText(RecordReader& r);
    void polyDraw(RecordReader& r, bool small);
    void blt(RecordReader& r, std::uint32_t type);
    void stretchDibits(RecordReader& r, bool stretched);
    void maskedBlt(RecordReader& r, bool parallelogram);
    void comment(RecordReader& r);
    void gradientFill(RecordReader& r);

    // A view, not a copy: the file's bytes have to outlive the player, since play() reads the
    // records from them.
    std::string_view bytes_;
    // Kept for comment(), which passes it on as the frame that a carried metafile without a box
    // fills.
    QSize pixels_;
    Nesting nesting_;
    GdiCanvas canvas_;
    // Whether the file draws in records of its own; a file that does not stands for the
    // metafile its comments carry.
    bool drawsItself_ = false;
    // For files drawn in EMF+ records: their player, the EMF's drawing records left out
    // where it does not ask for them.
    std::optional<EmfPlusPlayer> emfPlus_;
};

// Builds the map from EMF device units to output pixels, and sets `unitsPerMm` on the way. For
// example, 1000 device units over 250 mm are 4 units per mm, so a frame 10000 wide (100 mm) is
// 10000 * 4 / 100 = 400 units; on an output 800 pixels wide the scale is 2.
QTransform frameToOutput(std::string_view bytes, QSize pixels, QSizeF& unitsPerMm)
{
    RecordReader h(bytes.substr(0, std::min<std::size_t>(bytes.size(), 108)));
    h.seek(8);
    const QRectF bounds = readRectL(h);
    const QRectF frame = readRectL(h);
    h.seek(72);
    const double deviceX = h.s32(), deviceY = h.s32();
    const double mmX = h.s32(), mmY = h.s32();
    // Without a usable device size the file is taken as 96 units to the inch, about 3.78 per mm.
    // This also keeps the divisions here away from zero.
    unitsPerMm = deviceX > 0 && deviceY > 0 && mmX > 0 && mmY > 0
        ? QSizeF(deviceX / mmX, deviceY / mmY)
        : QSizeF(96 / 25.4, 96 / 25.4);
    // The frame, in 0.01 mm, in device units; an empty frame: the bounds, inclusive.
    QRectF device(frame.left() * unitsPerMm.width() / 100, frame.top() * unitsPerMm.height() / 100,
        frame.width() * unitsPerMm.width() / 100, frame.height() * unitsPerMm.height() / 100);
    // Bounds name the last unit drawn, so 0 to 99 covers 100 units, hence the 1 added to each
    // side.
    if (!(frame.width() > 0 && frame.height() > 0))
        device = QRectF(bounds.left(), bounds.top(), bounds.width() + 1, bounds.height() + 1);
    // Bounds whose right edge lies left of the left one by a unit or more leave no size even after
    // the 1 is added. Dividing by such a size below would give no usable scale, so the file is
    // refused; the exception leaves the player's constructor.
    if (!(device.width() > 0 && device.height() > 0))
        throw std::runtime_error("the EMF header records no frame");
    // Some writers record the frame at the origin and draw elsewhere: where the drawing's
    // bounds lie mostly outside the frame, the frame moves onto them.
    const QRectF drawn(bounds.topLeft(), QSizeF(bounds.width() + 1, bounds.height() + 1));
    // Less than half of the drawn area inside the frame counts as mostly outside. With 200 by 100
    // units drawn and 100 by 50 of them in the frame, 5000 is below 10000 and the frame moves; its
    // size stays, so the scale is unchanged. Bounds of a single unit either way are too small to
    // judge by.
    const QRectF common = drawn.intersected(device);
    if (drawn.width() > 1 && drawn.height() > 1
        && common.width() * common.height() < drawn.width() * drawn.height() / 2)
        device.moveTopLeft(drawn.topLeft());
    QTransform t;
    // Qt applies the operation added last to a point first, so a point is moved by the frame's
    // corner and then scaled. With left 100 and scale 2, x = 150 lands on 100; swapping the two
    // calls would move by unscaled units after scaling.
    t.scale(pixels.width() / device.width(), pixels.height() / device.height());
    t.translate(-device.left(), -device.top());
    return t;
}

// Past this many records a file's one-pixel lines are drawn aliased, to stay quick.
constexpr std::uint32_t manyRecords = 100'000;

// The header's 16-bit handle count, at byte 56, which the canvas is constructed with.
std::size_t handleCount(std::string_view bytes)
{
    RecordReader h(bytes);
    h.seek(56);
    return h.u16();
}

// A function of its own so that frameToOutput() has filled `unitsPerMm` before the canvas is
// constructed with it, which the constructor's initializer list could not otherwise order. The
// canvas is returned as a temporary and so is built directly in the member.
GdiCanvas emfCanvas(std::string_view bytes, QPainter& painter, QSize pixels, DibBudget& budget)
{
    QSizeF unitsPerMm;
    const QTransform t = frameToOutput(bytes, pixels, unitsPerMm);
    return GdiCanvas(painter, t, pixels.width(), unitsPerMm, handleCount(bytes), budget);
}

// Record types that put something on the page, as opposed to those that set state, build objects
// or bracket paths. The scan uses it to see whether a file draws by itself, and play() to pick the
// records to leave out while EMF+ records do the drawing.
bool drawsSomething(std::uint32_t type)
{
    return (type >= 2 && type <= 8) || (type >= 41 && type <= 47) || type == 54 || type == 55
        || (type >= 62 && type <= 64) || (type >= 71 && type <= 81) || type == 83 || type == 84
        || (type >= 85 && type <= 92) || type == 114 || type == 116 || type == 118 || type == 56
        || type == 96 || type == 97 || type == 15 || type == 108;
}

// The records of an EMF+ comment, after its "EMF+" mark; empty for other comments.
std::string_view emfPlusRecords(std::string_view record)
{
    // Sixteen bytes are the record's type and size, the comment's length and its mark; a shorter
    // record cannot hold them. The check also keeps the subtraction in the return from wrapping.
    if (record.size() < 16)
        return {};
    RecordReader r(record);
    r.seek(8);
    const std::uint32_t length = r.u32();
    if (r.u32() != emfPlusComment)
        return {};
    // The stored length counts the 4-byte mark, so a length of 44 leaves 40 bytes from byte 16 on.
    // Raising it to at least 4 stops a smaller one from wrapping below zero, and the minimum keeps
    // the view inside the record. A length of 4 or less gives an empty view, which callers treat
    // as no EMF+ comment.
    return record.substr(16, std::min<std::size_t>(record.size() - 16, std::max(length, 4U) - 4));
}

// What an EMF's records hold, read without drawing.
struct EmfScan
{
    // Set only on reaching the end record; running out of bytes or meeting a bad size leaves it
    // false while the other fields keep what was seen up to there.
    bool complete = false; // every record fits, up to the end record
    bool drawsGdi = false;
    bool emfPlus = false;
    bool dual = false; // the EMF+ header says the EMF records draw the picture too
};

// Walks the records by the same size rules as EmfPlayer::play(), but reports a misfit through
// `complete` instead of throwing, so that it can also answer emfPlayable(). Records after the end
// record are not looked at.
EmfScan scanEmf(std::string_view bytes)
{
    EmfScan scan;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        RecordReader head(bytes.substr(at, 8));
        const std::uint32_t type = head.u32();
        const std::uint32_t size = head.u32();
        // A size below 8 could not cover the record's own head, and zero would keep the loop in
        // place. Comparing with the bytes left, rather than adding the size to `at`, cannot
        // overflow, since the loop condition keeps `at` below the total.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at)
            return scan;
        if (type == 14) {
            scan.complete = true;
            return scan;
        }
        // Only the first EMF+ comment is asked whether the file is dual. The test therefore has to
        // come before `emfPlus` is set for this record.
        if (type == 70) {
            const std::string_view plus = emfPlusRecords(bytes.substr(at, size));
            if (!plus.empty() && !scan.emfPlus)
                scan.dual = EmfPlusPlayer::headerSaysDual(plus);
            scan.emfPlus = scan.emfPlus || !plus.empty();
        }
        scan.drawsGdi = scan.drawsGdi || drawsSomething(type);
        at += size;
    }
    return scan;
}

// EMF+ files are drawn in their EMF+ records unless their EMF records draw the picture too.
bool drawnInEmfPlus(const EmfScan& scan)
{
    // A file marked dual in which no EMF record draws still plays through EMF+, as it would
    // otherwise stay blank.
    return scan.emfPlus && !(scan.dual && scan.drawsGdi);
}

// The canvas is built from the header before the body runs, and the EMF+ player is created last
// because it takes its bitmap budget from that canvas. A header without a usable frame makes
// construction throw.
EmfPlayer::EmfPlayer(std::string_view bytes, QPainter& painter, QSize pixels, Nesting nesting)
    : bytes_(bytes)
    , pixels_(pixels)
    , nesting_(nesting)
    , canvas_(emfCanvas(bytes, painter, pixels, nesting.budget))
    , drawsItself_(scanEmf(bytes).drawsGdi)
{
    RecordReader h(bytes);
    // Byte 52 of the header holds the file's record count. It is taken at its word here and only
    // chooses how lines are drawn; play() does not depend on it.
    h.seek(52);
    if (h.u32() > manyRecords)
        canvas_.drawAliasedLines();
    canvas_.drawArcsInLogicalSpace();
    if (drawnInEmfPlus(scanEmf(bytes))) {
        QSizeF unitsPerMm;
        // The EMF+ player gets the same transform as the canvas, so that both kinds of record land
        // in the same place. The units per mm are a by-product not needed here.
        emfPlus_.emplace(painter, frameToOutput(bytes, pixels, unitsPerMm), canvas_.dibBudget(),
            bytes.size(), nesting.depth);
    }
}

// Throws when a record's size does not fit, leaving on the page what was drawn before. Bytes that
// end without an end record simply end the loop; emfPlayable() is the check that tells those files
// apart.
void EmfPlayer::play()
{
    std::size_t at = 0;
    while (at + 8 <= bytes_.size()) {
        RecordReader head(bytes_.substr(at, 8));
        const std::uint32_t type = head.u32();
        const std::uint32_t size = head.u32();
        if (size < 8 || size % 4 != 0 || size > bytes_.size() - at)
            throw std::runtime_error("an EMF record runs past the end of the file");
        RecordReader r(bytes_.substr(at, size));
        // Handlers start reading at the first field after type and size. The view still begins at
        // the record's start, which is what offsets inside the record count from.
        r.seek(8);
        if (type == 14) // EMR_EOF
            break;
        // Advancing comes before the `continue` and the try block, so a record that is skipped or
        // fails cannot be met again.
        at += size;
        if (emfPlus_) {
            // The comment's EMF+ records are played first, since they may change whether the EMF
            // records that follow are wanted. The comment then still goes through record(), where
            // its mark is not that of a carried metafile and so nothing more is drawn.
            if (type == 70 && !emfPlusRecords(r.all()).empty())
                emfPlus_->play(emfPlusRecords(r.all()));
            // Only drawing records are left out. State and object records still reach the canvas,
            // which keeps its pens, transforms and clip current for the moment when the EMF+
            // player asks for EMF records again.
            if (drawsSomething(type) && !emfPlus_->drawsGdi())
                continue;
        }
        try {
            record(type, r);
        } catch (const std::runtime_error&) {
            // A record short of its own fields is left out, as GDI leaves it out.
        }
    }
}

// Type numbers are those of the EMF format; types without a case are ignored. Many drawing records
// open with a 16-byte bounding rectangle, which is skipped because the canvas works from the
// coordinates themselves.
void EmfPlayer::record(std::uint32_t type, RecordReader& r)
{
    DeviceContext& dc = canvas_.dc();
    switch (type) {
    case 2:
    case 85: // POLYBEZIER(16)
        // After the bounds come a count and the points. The count is the only read among the
        // arguments of readPoints(), so it is taken before any point is.
        r.skip(16);
        canvas_.polyBezier(readPoints(r, r.u32(), type == 85), false);
        break;
    case 3:
    case 86: // POLYGON(16)
        r.skip(16);
        canvas_.polygon(readPoints(r, r.u32(), type == 86));
        break;
    case 4:
    case 87: // POLYLINE(16)
        r.skip(16);
        canvas_.polyline(readPoints(r, r.u32(), type == 87));
        break;
    case 5:
    case 88: // POLYBEZIERTO(16)
        r.skip(16);
        canvas_.polyBezier(readPoints(r, r.u32(), type == 88), true);
        break;
    case 6:
    case 89: // POLYLINETO(16)
        r.skip(16);
        canvas_.polylineTo(readPoints(r, r.u32(), type == 89));
        break;
    case 7:
    case 90:
        polyPoly(r, type == 90, false);
        break;
    case 8:
    case 91:
        polyPoly(r, type == 91, true);
        break;
    case 9: {
        const double x = r.s32();
        dc.windowExt = QSizeF(x, r.s32());
        // The mapping fields are written straight into the device context, so each record that
        // changes one has to call updateTransform() afterwards; without it the new value would not
        // be carried into the canvas's transform at this point.
        canvas_.updateTransform();
        break;
    }
    case 10:
        dc.windowOrg = readPointL(r);
        canvas_.updateTransform();
        break;
    case 11: {
        const double x = r.s32();
        dc.viewportExt = QSizeF(x, r.s32());
        canvas_.updateTransform();
        break;
    }
    case 12:
        dc.viewportOrg = readPointL(r);
        canvas_.updateTransform();
        break;
    case 17:
        dc.mapMode = int(r.u32());
        canvas_.updateTransform();
        break;
    case 18:
        // 2 is OPAQUE; every other value counts as transparent. The polygon fill mode below works
        // alike, with 2 for WINDING and everything else as alternate.
        dc.opaqueBackground = r.u32() == 2;
        break;
    case 19:
        dc.windingFill = r.u32() == 2;
        break;
    case 20:
        dc.rop2 = int(r.u32());
        break;
    case 21:
        dc.stretchMode = int(r.u32());
        break;
    case 22:
        dc.textAlign = r.u32();
        break;
    case 24:
        dc.textColor = colorRef(r.u32());
        break;
    case 25:
        dc.backColor = colorRef(r.u32());
        break;
    case 13: // SETBRUSHORGEX
        canvas_.setBrushOrigin(readPointL(r));
        break;
    case 26:
        canvas_.offsetClip(readPointL(r));
        break;
    case 27:
        canvas_.moveTo(readPointL(r));
        break;
    case 29:
        canvas_.excludeClip(readRectL(r));
        break;
    case 30:
        canvas_.intersectClip(readRectL(r));
        break;
    case 31:
    case 32: { // SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX
        const double xNum = r.s32(), xDenom = r.s32(), yNum = r.s32(), yDenom = r.s32();
        // A zero denominator leaves the extent as it was. Otherwise each record scales the current
        // extent, so the effect accumulates: 100 scaled by 3/2 is 150, and by 3/2 again 225.
        if (xDenom == 0 || yDenom == 0)
            break;
        QSizeF& ext = type == 31 ? dc.viewportExt : dc.windowExt;
        ext = QSizeF(ext.width() * xNum / xDenom, ext.height() * yNum / yDenom);
        canvas_.updateTransform();
        break;
    }
    case 33:
        canvas_.saveDc();
        break;
    case 34:
        canvas_.restoreDc(r.s32());
        break;
    case 35:
    case 36: { // SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM
        const double m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32(), dx = r.f32(),
                     dy = r.f32();
        const QTransform x(m11, m12, m21, m22, dx, dy);
        // A NaN or infinite coefficient shows up as a determinant that is not finite. Such a
        // matrix is dropped before it can spoil the world transform, where later records would go
        // on multiplying it.
        if (!std::isfinite(x.determinant()))
            break;
        // SETWORLDTRANSFORM has no mode field, so it is given mode 4, plain replacement. In Qt the
        // left factor acts first: with a world that doubles and an x that moves by 10, mode 2
        // sends 0 to 20 and mode 3 sends 0 to 10. Unknown modes leave the world transform alone.
        const std::uint32_t mode = type == 35 ? 4 : r.u32();
        if (mode == 1)
            dc.world = QTransform();
        else if (mode == 2)
            dc.world = x * dc.world;
        else if (mode == 3)
            dc.world = dc.world * x;
        else if (mode == 4)
            dc.world = x;
        canvas_.updateTransform();
        break;
    }
    case 37:
        canvas_.selectObject(r.u32());
        break;
    case 38:
        createPen(r);
        break;
    case 39:
        createBrush(r);
        break;
    case 40:
        canvas_.deleteObject(r.u32());
        break;
    case 41: { // ANGLEARC
        const QPointF centre = readPointL(r);
        const double radius = r.u32();
        const double start = r.f32(), sweep = r.f32();
        const QRectF box(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
        const auto at = [&](double degrees) {
            const double a = qDegreesToRadians(degrees);
            // Angles run counter-clockwise while y grows downwards, hence the minus before the
            // sine. Around (0, 0) with radius 100, 0 degrees is (100, 0) and 90 degrees is (0,
            // -100), straight up.
            return centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
        };
        canvas_.lineTo(at(start));
        const bool clockwise = dc.clockwiseArcs;
        // The sign of the sweep decides the direction of this arc alone, so the direction the file
        // has set is put aside and restored afterwards. A sweep of zero draws only the line to the
        // start point.
        dc.clockwiseArcs = sweep < 0;
        if (std::abs(sweep) > 0)
            canvas_.arc(GdiCanvas::ArcKind::ArcTo, box, at(start), at(start + sweep));
        dc.clockwiseArcs = clockwise;
        break;
    }
    case 42:
        canvas_.ellipse(readRectL(r));
        break;
    case 43:
        canvas_.rectangle(readRectL(r));
        break;
    case 44: {
        const QRectF box = readRectL(r);
        const double w = r.s32();
        canvas_.roundRect(box, QSizeF(w, r.s32()));
        break;
    }
    case 45:
    case 46:
    case 47:
    case 55: { // ARC, CHORD, PIE, ARCTO
        const QRectF box = readRectL(r);
        const QPointF start = readPointL(r);
        const QPointF end = readPointL(r);
        const auto kind = type == 45 ? GdiCanvas::ArcKind::Arc
            : type == 46             ? GdiCanvas::ArcKind::Chord
            : type == 47             ? GdiCanvas::ArcKind::Pie
                                     : GdiCanvas::ArcKind::ArcTo;
        canvas_.arc(kind, box, start, end);
        break;
    }
    case 54:
        canvas_.lineTo(readPointL(r));
        break;
    case 57:
        dc.clockwiseArcs = r.u32() == 2;
        break;
    case 48: // SELECTPALETTE
        // Only the handle is stored.
        dc.palette = r.u32();
        break;
    case 49: { // CREATEPALETTE: handle, version, entries
        const std::uint32_t index = r.u32();
        // The version is skipped and a 16-bit entry count follows, whereas SETPALETTEENTRIES below
        // has a 32-bit count.
        r.skip(2);
        canvas_.setObject(index, GdiPalette { readPaletteEntries(r, r.u16()) });
        break;
    }
    case 50: { // SETPALETTEENTRIES: handle, first, count, entries
        const std::uint32_t index = r.u32();
        const std::uint32_t start = r.u32();
        canvas_.setPaletteEntries(index, start, readPaletteEntries(r, r.u32()));
        break;
    }
    case 51: { // RESIZEPALETTE
        const std::uint32_t index = r.u32();
        canvas_.resizePalette(index, r.u32());
        break;
    }
    case 59:
        canvas_.beginPath();
        break;
    case 60:
        canvas_.endPath();
        break;
    case 61:
        canvas_.closeFigure();
        break;
    case 62:
        canvas_.fillPath();
        break;
    case 63:
        canvas_.strokeAndFillPath();
        break;
    case 64:
        canvas_.strokePath();
        break;
    case 67:
        canvas_.selectClipPath(int(r.u32()));
        break;
    case 68:
        canvas_.abortPath();
        break;
    case 71: { // FILLRGN
        r.skip(16 + 4);
        const std::uint32_t brush = r.u32();
        const QRegion region = readRegion(r);
        // The handle comes from the file: when it names no object, or one that is not a brush, the
        // region is not painted.
        const GdiObject* object = canvas_.object(brush);
        if (const auto* b = object ? std::get_if<GdiBrush>(object) : nullptr)
            canvas_.fillRegion(region, canvas_.qtBrush(*b));
        break;
    }
    case 72: { // FRAMERGN
        r.skip(16 + 4);
        const GdiObject* object = canvas_.object(r.u32());
        const double width = r.s32(), height = r.s32();
        const QRegion region = readRegion(r);
        if (const auto* b = object ? std::get_if<GdiBrush>(object) : nullptr)
            canvas_.frameRegion(region, canvas_.qtBrush(*b), QSizeF(width, height));
        break;
    }
    case 73: // INVERTRGN
        r.skip(16 + 4);
        canvas_.invertRegion(readRegion(r));
        break;
    case 74: { // PAINTRGN
        r.skip(16 + 4);
        // PAINTRGN names no brush and uses the one selected in the device context.
        canvas_.fillRegion(readRegion(r), canvas_.qtBrush(dc.brush));
        break;
    }
    case 75: { // EXTSELECTCLIPRGN
        const std::uint32_t size = r.u32();
        const int mode = int(r.u32());
        // Fewer than 32 bytes cannot hold even the region's header, so the record carries no
        // region. That is passed on as nullopt, which stays distinct from a region with zero
        // rectangles.
        if (size < 32)
            canvas_.selectClipRegion(std::nullopt, mode);
        else
            canvas_.selectClipRegion(readRegion(r), mode);
        break;
    }
    case 76:
    case 77:
    case 114:
    case 116:
        blt(r, type);
        break;
    case 78:
    case 79:
        maskedBlt(r, type == 79);
        break;
    case 80:
        stretchDibits(r, false);
        break;
    case 81:
        stretchDibits(r, true);
        break;
    case 82:
        createFont(r);
        break;
    case 83:
        text(r, false);
        break;
    case 84:
        text(r, true);
        break;
    case 108:
        smallText(r);
        break;
    case 115: // SETLAYOUT
        canvas_.setLayout(r.u32());
        break;
    case 96:
    case 97: { // POLYTEXTOUTA, POLYTEXTOUTW: strings of 40 bytes each
        r.skip(16 + 12);
        const std::uint32_t strings = r.u32();
        r.require(strings, 40);
        for (std::uint32_t i = 0; i < strings; ++i) {
            // Each string gets a reader of its own over the whole record, because its text and
            // advances lie at offsets from the record's start. `r` steps over the 40-byte entry
            // separately, so a string that throws midway does not shift the next one.
            RecordReader one(r.all());
            one.seek(r.position());
            r.skip(40);
            try {
                emrText(one, type == 97);
            } catch (const std::runtime_error&) {
                // A string past the record is left out, the others drawn.
            }
        }
        break;
    }
    case 56:
    case 92:
        polyDraw(r, type == 92);
        break;
    case 15: { // SETPIXELV
        const QPointF at = readPointL(r);
        canvas_.setPixel(at, colorRef(r.u32()));
        break;
    }
    case 93:
    case 94:
        createPatternBrush(r);
        break;
    case 95:
        extCreatePen(r);
        break;
    case 70:
        comment(r);
        break;
    case 118:
        gradientFill(r);
        break;
    default:
        break;
    }
}

// The record lists the point count of every shape first and then all points in one run. Counts and
// total are checked before any drawing, so a bad record draws none of its shapes.
void EmfPlayer::polyPoly(RecordReader& r, bool small, bool closed)
{
    r.skip(16);
    const std::uint32_t polygons = r.u32();
    const std::uint32_t total = r.u32();
    r.require(polygons, 4);
    std::vector<std::uint32_t> counts(polygons);
    // Summed in 64 bits: two counts of 0x80000000 would add up to 0 in 32 bits and match a total
    // of 0.
    std::uint64_t sum = 0;
    for (auto& count : counts) {
        count = r.u32();
        sum += count;
    }
    if (sum != total)
        throw std::runtime_error("a polygon count disagrees with its points");
    r.require(total, small ? 4 : 8);
    std::vector<QPolygonF> shapes;
    shapes.reserve(polygons);
    for (const std::uint32_t count : counts)
        shapes.push_back(readPoints(r, count, small));
    // Closed shapes go to the canvas in one call because GDI applies the fill mode across all
    // polygons of a PolyPolygon, which is how an inner ring becomes a hole. Open ones have nothing
    // to fill and are drawn one by one.
    if (closed) {
        canvas_.polyPolygon(shapes);
        return;
    }
    for (const QPolygonF& line : shapes)
        canvas_.polyline(line);
}

void EmfPlayer::createPen(RecordReader& r)
{
    const std::uint32_t index = r.u32();
    GdiPen pen;
    pen.style = r.u32();
    // The width is stored as a point, of which only x counts; the 4 bytes skipped next are its y.
    pen.width = r.s32();
    r.skip(4);
    pen.color = colorRef(r.u32());
    canvas_.setObject(index, pen);
}

void EmfPlayer::extCreatePen(RecordReader& r)
{
    const std::uint32_t index = r.u32();
    r.skip(16); // the bitmap of a pattern pen: drawn in its colour
    GdiPen pen;
    pen.style = r.u32();
    pen.width = r.u32();
    const std::uint32_t brushStyle = r.u32();
    pen.color = colorRef(r.u32());
    // A geometric pen's width is in logical units; a cosmetic pen is one pixel wide.
    if ((pen.style & 0x000F0000) == 0)
        pen.width = 0;
    // PS_USERSTYLE's dashes and gaps, at most 16 of them.
    if ((pen.style & 0xF) == 7 && r.left() >= 8) {
        r.skip(4); // hatch
        const std::uint32_t entries = r.u32();
        // Too many dashes, or more than the record holds, leave the pen without a dash list but
        // still create it, so that later records can select its handle.
        if (entries <= 16 && r.fits(entries, 4))
            for (std::uint32_t i = 0; i < entries; ++i)
                pen.dashes.push_back(r.u32());
    }
    // Only the low four bits, the line style, are replaced, here by 5 for PS_NULL: 0x00010207
    // becomes 0x00010205, keeping its type and cap.
    if (brushStyle == 1) // BS_NULL
        pen.style = (pen.style & ~0xFU) | 5;
    canvas_.setObject(index, pen);
}

void EmfPlayer::createBrush(RecordReader& r)
{
    const std::uint32_t index = r.u32();
    const std::uint32_t style = r.u32();
    GdiBrush brush;
    brush.color = colorRef(r.u32());
    brush.hatch = r.u32();
    // Kinds other than null and hatched become solid in the record's colour. The hatch field is
    // read in any case but only has meaning for a hatched brush.
    brush.kind = style == 1 ? GdiBrush::Kind::Null
        : style == 2        ? GdiBrush::Kind::Hatched
                            : GdiBrush::Kind::Solid;
    canvas_.setObject(index, brush);
}

void EmfPlayer::createPatternBrush(RecordReader& r)
{
    const std::uint32_t index = r.u32();
    const std::uint32_t usage = r.u32();
    const std::uint32_t offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
    GdiBrush brush;
    brush.kind = GdiBrush::Kind::Pattern;
    // The handle is filled even when the bitmap cannot be read. A later select then finds a
    // pattern brush with a default pattern, and not whatever the handle held before.
    if (auto image = readBitmap(r, offBmi, cbBmi, offBits, cbBits, usage, canvas_))
        brush.pattern = *image;
    canvas_.setObject(index, brush);
}

void EmfPlayer::createFont(RecordReader& r)
{
    const std::uint32_t index = r.u32();
    GdiFont font;
    font.height = r.s32();
    font.width = r.s32();
    font.escapement = r.s32();
    r.skip(4); // orientation
    font.weight = r.s32();
    font.italic = r.u8() != 0;
    font.underline = r.u8() != 0;
    font.strikeOut = r.u8() != 0;
    font.charset = r.u8();
    r.skip(4);
    // The face name is a fixed field of 32 UTF-16 units, 64 bytes, but a record may end sooner, so
    // what is left is taken. It is cut at the first zero unit, since anything after that is not
    // part of the name.
    const QString face = wideText(r.bytes(std::min<std::size_t>(64, r.left())), GdiFont {});
    font.face = face.left(face.indexOf(QChar(0)) < 0 ? face.size() : face.indexOf(QChar(0)));
    canvas_.setObject(index, font);
}

void EmfPlayer::text(RecordReader& r, bool wide)
{
    r.skip(16); // bounds
    r.skip(12); // graphics mode, scales
    emrText(r, wide);
}

// One string of a text record: where, its characters and their advances, at offsets from
// the record's start.
void EmfPlayer::emrText(RecordReader& r, bool wide)
{
    const QPointF at = readPointL(r);
    const std::uint32_t count = r.u32();
    const std::uint32_t offString = r.u32();
    const std::uint32_t options = r.u32();
    const QRectF box = readRectL(r);
    const std::uint32_t offDx = r.u32();
    const std::size_t charSize = wide ? 2 : 1;
    // The count is widened before it is multiplied. In 32 bits, 0x80000001 characters of 2 bytes
    // would wrap to 2 bytes and pass as a short string.
    const std::string_view raw = r.bytesAt(offString, std::size_t(count) * charSize);
    const QString shown
        = wide ? wideText(raw, canvas_.dc().font) : decodeText(raw, canvas_.dc().font);
    std::vector<double> advances;
    // Advances are optional. An offset of zero or beyond the record, or a list that does not fit,
    // leaves them empty and the string is still drawn, whereas a string that does not fit drops
    // the whole record.
    if (offDx != 0 && offDx < r.size()) {
        // ETO_PDY: pairs of x and y advances; only x is used.
        const std::size_t step = (options & 0x2000) != 0 ? 8 : 4;
        RecordReader dx(r.bytesAt(offDx, r.size() - offDx));
        if (dx.fits(count, step)) {
            advances.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                advances.push_back(dx.s32());
                // Skips the y advance of a pair when the step is 8, and nothing when it is 4.
                dx.skip(step - 4);
            }
        }
    }
    // A wide string's characters are counted in code units, as its advances are.
    const bool hasBox = box.width() != 0 && box.height() != 0;
    canvas_.text(at, shown, shownAdvances(shown, std::move(advances)), options,
        hasBox ? std::optional<QRectF>(box) : std::nullopt);
}

// SMALLTEXTOUT: a string without advances, its rectangle left out with ETO_NO_RECT, its
// characters the low bytes of UTF-16 with ETO_SMALL_CHARS.
void EmfPlayer::smallText(RecordReader& r)
{
    constexpr std::uint32_t noRect = 0x100, smallChars = 0x200;
    const QPointF at = readPointL(r);
    const std::uint32_t count = r.u32();
    const std::uint32_t options = r.u32();
    r.skip(12); // graphics mode, scales
    std::optional<QRectF> box;
    // With the flag set the rectangle is absent from the record, not merely unused. Reading it
    // anyway would eat the first 16 bytes of the string, which follows directly.
    if ((options & noRect) == 0) {
        const QRectF rect = readRectL(r);
        if (rect.width() != 0 && rect.height() != 0)
            box = rect;
    }
    const bool small = (options & smallChars) != 0;
    const std::string_view raw = r.bytes(std::size_t(count) * (small ? 1 : 2));
    std::string wide;
    if (small) {
        wide.reserve(raw.size() * 2);
        // Each byte is followed by a zero byte, giving a little-endian UTF-16 unit: 0x41 becomes
        // 41 00, the letter A. Both forms then share the same decoding.
        for (const char c : raw)
            wide += { c, '\0' };
    }
    const QString shown = wideText(small ? std::string_view(wide) : raw, canvas_.dc().font);
    canvas_.text(at, shown, {}, options, box);
}

void EmfPlayer::polyDraw(RecordReader& r, bool small)
{
    r.skip(16);
    const std::uint32_t count = r.u32();
    const QPolygonF points = readPoints(r, count, small);
    // One kind byte per point follows the points, so the same count is checked a second time, at
    // one byte each.
    r.require(count, 1);
    const std::string_view kinds = r.bytes(count);
    canvas_.polyDraw(points, std::vector<std::uint8_t>(kinds.begin(), kinds.end()));
}

void EmfPlayer::blt(RecordReader& r, std::uint32_t type)
{
    r.skip(16);
    const double x = r.s32(), y = r.s32(), cx = r.s32(), cy = r.s32();
    // The same field means different things by type: a raster operation for BITBLT and STRETCHBLT,
    // the blend function for ALPHABLEND, the transparent colour for TRANSPARENTBLT.
    const std::uint32_t rop = r.u32();
    const double xSrc = r.s32(), ySrc = r.s32();
    r.skip(24 + 4); // source transform, background colour
    const std::uint32_t usage = r.u32();
    const std::uint32_t offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
    const QRectF box(x, y, cx, cy);
    const auto image = readBitmap(r, offBmi, cbBmi, offBits, cbBits, usage, canvas_);
    if (!image) {
        // A BITBLT or STRETCHBLT can do without a source, for example to fill a box with the
        // current brush. The other two types have nothing to draw without one.
        if (type == 76 || type == 77)
            canvas_.patBlt(box, rop);
        return;
    }
    double cxSrc = cx, cySrc = cy;
    // BITBLT has no source size fields and does not scale, so its source is as large as its
    // destination. The other types store the size after the bitmap's offsets.
    if (type != 76) {
        cxSrc = r.s32();
        cySrc = r.s32();
    }
    const QRectF source(xSrc, ySrc, cxSrc, cySrc);
    if (type == 114) {
        // The blend function packs operation, flags, alpha and format from the low byte up.
        // 0x01800000 therefore means an alpha of 128 with the bitmap's own alpha channel in use.
        const int alpha = int((rop >> 16) & 0xFF);
        const bool perPixel = ((rop >> 24) & 0xFF) == 1;
        canvas_.alphaBlend(box, *image, source, alpha, perPixel);
    } else if (type == 116) {
        canvas_.transparentBlt(box, *image, source, colorRef(rop));
    } else {
        canvas_.bitmap(box, *image, source, rop);
    }
}

// MASKBLT and PLGBLT: where they draw, the source, then the mask's place and bitmap.
void EmfPlayer::maskedBlt(RecordReader& r, bool parallelogram)
{
    r.skip(16);
    QPolygonF corners;
    QRectF box;
    std::uint32_t rop4 = 0x00CC0020;
    double xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
    if (parallelogram) {
        // Three corners are enough, as the fourth follows from them. PLGBLT gives its source a
        // size of its own, while MASKBLT copies at the same size and reuses the destination's.
        corners = readPoints(r, 3, false);
        xSrc = r.s32();
        ySrc = r.s32();
        cxSrc = r.s32();
        cySrc = r.s32();
    } else {
        const double x = r.s32(), y = r.s32(), cx = r.s32(), cy = r.s32();
        box = QRectF(x, y, cx, cy);
        rop4 = r.u32();
        xSrc = r.s32();
        ySrc = r.s32();
        cxSrc = cx;
        cySrc = cy;
    }
    r.skip(24 + 4); // source transform, background colour
    const std::uint32_t usage = r.u32();
    const std::uint32_t offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
    const int xMask = r.s32(), yMask = r.s32();
    const std::uint32_t maskUsage = r.u32();
    const std::uint32_t offMask = r.u32(), cbMask = r.u32(), offMaskBits = r.u32(),
                        cbMaskBits = r.u32();
    const auto image = readBitmap(r, offBmi, cbBmi, offBits, cbBits, usage, canvas_);
    if (!image)
        return;
    // The mask is decoded only once the source is known to be usable, so a record that draws
    // nothing does not spend the bitmap budget on it. A missing mask is passed on as an empty
    // optional.
    const auto mask = readBitmap(r, offMask, cbMask, offMaskBits, cbMaskBits, maskUsage, canvas_);
    const QRectF source(xSrc, ySrc, cxSrc, cySrc);
    if (parallelogram)
        canvas_.plgBlt(corners, *image, source, mask, QPoint(xMask, yMask));
    else
        canvas_.maskBlt(box, *image, source, rop4, mask, QPoint(xMask, yMask));
}

void EmfPlayer::stretchDibits(RecordReader& r, bool stretched)
{
    r.skip(16);
    const double x = r.s32(), y = r.s32(), xSrc = r.s32(), ySrc = r.s32(), cxSrc = r.s32(),
                 cySrc = r.s32();
    const std::uint32_t offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
    const std::uint32_t usage = r.u32();
    std::uint32_t rop = 0x00CC0020;
    // SETDIBITSTODEVICE copies without scaling, so the destination takes the source's size. Only
    // STRETCHDIBITS has a raster operation and a destination size after the usage field.
    double cx = cxSrc, cy = cySrc;
    if (stretched) {
        rop = r.u32();
        cx = r.s32();
        cy = r.s32();
    }
    const auto image = readBitmap(r, offBmi, cbBmi, offBits, cbBits, usage, canvas_);
    if (!image)
        return;
    // The source rectangle counts rows from the bitmap's bottom for SetDIBitsToDevice.
    const QRectF source = stretched ? QRectF(xSrc, ySrc, cxSrc, cySrc)
                                    : QRectF(xSrc, image->height() - ySrc - cySrc, cxSrc, cySrc);
    // In a bitmap 100 rows high, an unstretched source with ySrc 10 and cySrc 30 starts at row 100
    // - 10 - 30 = 60 from the top, which is why the bitmap has to be decoded before the rectangle
    // is built.
    canvas_.bitmap(QRectF(x, y, cx, cy), *image, source, rop);
}

void EmfPlayer::gradientFill(RecordReader& r)
{
    r.skip(16);
    const std::uint32_t vertices = r.u32();
    const std::uint32_t shapes = r.u32();
    const std::uint32_t mode = r.u32();
    // A vertex is 16 bytes: two 32-bit coordinates and four 16-bit channels, the last of which,
    // alpha, is skipped below.
    r.require(vertices, 16);
    struct Vertex
    {
        QPointF at;
        QColor color;
    };
    std::vector<Vertex> corner;
    corner.reserve(vertices);
    for (std::uint32_t i = 0; i < vertices; ++i) {
        const QPointF at = readPointL(r);
        // Sixteen bits a channel, of which GDI draws the high eight.
        const int red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
        r.skip(2);
        corner.push_back({ at, QColor(red, green, blue) });
    }
    // Mode 2 takes three vertex indices a shape, 12 bytes; modes 0 and 1 take two opposite
    // corners, 8 bytes, shaded horizontally or vertically. Higher modes draw nothing.
    const bool triangles = mode == 2;
    if (mode > 2)
        return;
    r.require(shapes, triangles ? 12 : 8);
    const auto vertex = [&](std::uint32_t index) -> const Vertex& {
        // Indices come from the file and are checked before use. A bad one ends the record, but
        // the shapes drawn before it stay.
        if (index >= corner.size())
            throw std::runtime_error("a gradient names a vertex it does not have");
        return corner[index];
    };
    for (std::uint32_t i = 0; i < shapes; ++i) {
        if (triangles) {
            const Vertex& a = vertex(r.u32());
            const Vertex& b = vertex(r.u32());
            const Vertex& c = vertex(r.u32());
            canvas_.gradientTriangle(QPolygonF { a.at, b.at, c.at }, { a.color, b.color, c.color });
        } else {
            const Vertex& a = vertex(r.u32());
            const Vertex& b = vertex(r.u32());
            canvas_.gradientRect(QRectF(a.at, b.at), a.color, b.color, mode == 1);
        }
    }
}

// `drawsItself_` comes from a scan of the whole file, so a comment near its start stays undrawn
// even when the first drawing record comes after it.
void EmfPlayer::comment(RecordReader& r)
{
    // GDI leaves comments out; a metafile one carries is drawn where the file draws nothing
    // itself (where it does, its records are that metafile's own, translated).
    if (drawsItself_)
        return;
    const std::uint32_t size = r.u32();
    // The stored size leaves out any padding at the record's end. The data is passed from its
    // identifier on, and the nesting goes with it so that the depth bound also holds for files
    // within files.
    playEmbeddedMetafile(r.bytes(size), canvas_, pixels_, nesting_);
}

} // namespace

// Looks at record sizes and the end record only. Field contents and the header's frame are not
// examined, so playEmf() may still throw for a file that passes.
bool emfPlayable(std::string_view bytes)
{
    // Cut short before its end record, or a record past the file's end: not played.
    return scanEmf(bytes).complete;
}

// Throws std::runtime_error when the header gives no frame or a record does not fit the file, and
// keeps what was drawn by then. playCarriedMetafile() catches this for nested files; other callers
// have to expect it. The bytes need to live only as long as the call.
void playEmf(std::string_view bytes, QPainter& painter, QSize pixels, Nesting nesting)
{
    EmfPlayer player(bytes, painter, pixels, nesting);
    player.play();
}

} // namespace metafile_helper
