// SPDX-License-Identifier: GPL-2.0-or-later
// Plays the records of a WMF file. Every record's size is checked against the file before it
// is read, and every count inside it against the record.
#include "app/picture/metafile_helper/embedded_metafile.h"
#include "app/picture/metafile_helper/gdi_text.h"
#include "app/picture/metafile_helper/metafile_player.h"
#include "app/picture/metafile_helper/record_reader.h"

#include "app/picture/metafile_header.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace metafile_helper {

namespace {

// A file that opens with this value has 22 bytes in front of the 18-byte header, so its records
// start at byte 40 instead of 18. The constructor, objectCount() and wmfPlayable() each make this
// choice and must agree.
constexpr std::uint32_t placeableMagic = 0x9AC6CDD7;
constexpr std::size_t placeableSize = 22;
constexpr std::size_t headerSize = 18;

QPointF readPoint(RecordReader& r)
{
    // Read into a local first: C++ leaves the order in which arguments are evaluated open, so two
    // reads inside one call could swap x and y.
    const double x = r.s16();
    return QPointF(x, r.s16());
}

QPolygonF readPoints(RecordReader& r, std::uint32_t count)
{
    // A point takes 4 bytes. The count is checked against the record before the reserve, so a
    // false count cannot ask for a huge allocation.
    r.require(count, 4);
    QPolygonF points;
    points.reserve(qsizetype(count));
    for (std::uint32_t i = 0; i < count; ++i)
        points << readPoint(r);
    return points;
}

// Four words in the file's order bottom, right, top, left.
QRectF readBox(RecordReader& r)
{
    // Declarators are evaluated one after the other, so these reads keep the file's order. The box
    // is not normalized: a right edge left of the left one gives a negative width.
    const double bottom = r.s16(), right = r.s16(), top = r.s16(), left = r.s16();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Words in the file's order y, x.
QPointF readYx(RecordReader& r)
{
    const double y = r.s16();
    return QPointF(r.s16(), y);
}

// Walks the records once, in file order. play() cuts out each record and settles the frame before
// the first one that draws; record() turns it into a change of the canvas's device context, a new
// object or a drawing call. Comments may meanwhile gather an EMF, which play() draws at the end if
// no record drew.
class WmfPlayer
{
public:
    WmfPlayer(
        std::string_view bytes, QPainter& painter, QSize pixels, Nesting nesting, QRectF drawn);
    void play();

private:
    void record(std::uint16_t function, RecordReader& r);
    void escape(RecordReader& r);
    void createFont(RecordReader& r);
    void createRegion(RecordReader& r);
    void text(RecordReader& r, bool extended);
    void dibBlt(RecordReader& r, std::uint16_t function, std::size_t words);
    // Creating records name no slot, while later records refer to objects by number. So a create
    // case adds an object even when it could make little of it, or the numbers after it would
    // point at the wrong objects.
    void add(GdiObject object) { canvas_.addObject(std::move(object)); }
    // The palette a bitmap's colour table indexes with `usage` DIB_PAL_COLORS.
    const std::vector<QRgb>* palette(std::uint16_t usage) const
    {
        return usage == 1 ? &canvas_.paletteColors() : nullptr;
    }

    // A view into the bytes given to the constructor, past the headers; those bytes must outlive
    // the player. Offsets in play() count from here.
    std::string_view records_;
    QSize pixels_;
    Nesting nesting_;
    GdiCanvas canvas_;
    // Used as the window only when neither a placeable header nor a record has set one by the
    // first drawing record.
    QRectF drawn_;
    bool placeable_ = false;
    // Set at the first drawing record, so the choice of frame is made once and later window
    // changes are taken as they come.
    bool framed_ = false;
    // Whether the file draws in records of its own; one that does not stands for the EMF its
    // comments carry, which is gathered from their pieces, at most its stated size.
    bool drawsItself_ = false;
    std::string carriedEmf_;
    // The total the first piece states; empty until a piece arrives, which also tells play() that
    // there is nothing to draw.
    std::optional<std::uint32_t> carriedSize_;
    // Once set, it stays: later pieces are ignored and the carried EMF is not drawn.
    bool carriedBroken_ = false;
};

// The count is the word at byte 10 of the 18-byte header, so at byte 32 of a placeable file. It is
// read on its own because the canvas needs it while it is being constructed, before the
// constructor's body runs.
std::size_t objectCount(std::string_view bytes)
{
    RecordReader r(bytes);
    if (r.u32() == placeableMagic)
        r.seek(placeableSize);
    else
        r.seek(0);
    r.skip(10);
    return r.u16();
}

WmfPlayer::WmfPlayer(
    std::string_view bytes, QPainter& painter, QSize pixels, Nesting nesting, QRectF drawn)
    : pixels_(pixels)
    , nesting_(nesting)
    , canvas_(
          painter, QTransform(), pixels.width(), QSizeF(1, 1), objectCount(bytes), nesting.budget)
    , drawn_(drawn)
{
    RecordReader r(bytes);
    std::size_t start = headerSize;
    if (r.u32() == placeableMagic) {
        placeable_ = true;
        r.skip(2);
        // The order here is left, top, right, bottom, unlike the boxes in records, so readBox()
        // does not fit.
        const double left = r.s16(), top = r.s16(), right = r.s16(), bottom = r.s16();
        canvas_.dc().windowOrg = QPointF(left, top);
        canvas_.dc().windowExt = QSizeF(right - left, bottom - top);
        start += placeableSize;
    }
    // Checked before substr(), which would throw std::out_of_range, not a std::runtime_error. A
    // file that ends right after its header passes and has no records.
    if (start > bytes.size())
        throw std::runtime_error("the WMF header is cut short");
    records_ = bytes.substr(start);
    canvas_.useWindowFrame(QSizeF(pixels));
    // Past some 100,000 records, one-pixel lines are drawn aliased, to stay quick.
    if (records_.size() > 3'000'000)
        canvas_.drawAliasedLines();
}

// Tells drawing records from those that only set state, such as 0x0214, which moves the position.
// play() and wmfPlayable() both depend on it, so a drawing case added to record() must be listed
// here too; otherwise it would not settle the frame, and a carried EMF could be drawn over it.
bool drawsSomething(std::uint16_t function)
{
    switch (function) {
    case 0x0213:
    case 0x0817:
    case 0x0418:
    case 0x081A:
    case 0x041B:
    case 0x061C:
    case 0x061D:
    case 0x0521:
    case 0x0324:
    case 0x0325:
    case 0x0538:
    case 0x0830:
    case 0x0A32:
    case 0x0940:
    case 0x0B41:
    case 0x0F43:
    case 0x0D33:
    case 0x0228:
    case 0x012B:
    case 0x0429:
    case 0x012A:
    case 0x0922:
    case 0x0B23:
    case 0x041F:
        return true;
    default:
        return false;
    }
}

void WmfPlayer::play()
{
    std::size_t at = 0;
    // A record starts with 6 bytes, its size and its function; fewer bytes than that at the end
    // are ignored.
    while (at + 6 <= records_.size()) {
        RecordReader head(records_.substr(at, 6));
        const std::uint64_t words = head.u32();
        const std::uint16_t function = head.u16();
        // Tested before the size, so the size stated by the end record does not matter.
        if (function == 0x0000)
            break;
        // Sizes count 16-bit words and include the 3 of the record's head: 5 words are 10 bytes, 4
        // of them fields. The minimum of 3 keeps the loop moving and the field length below from
        // wrapping; dividing the bytes left avoids an overflow in the comparison.
        if (words < 3 || words > (records_.size() - at) / 2)
            throw std::runtime_error("a WMF record runs past the end of the file");
        // Noted before the record is played, so a drawing record that fails still keeps the
        // carried EMF from being drawn.
        drawsItself_ = drawsItself_ || drawsSomething(function);
        if (!framed_ && drawsSomething(function)) {
            // Without a placeable header the window the file sets first is its frame; a file
            // that sets none is framed by the box its drawing was found in.
            if (!placeable_ && canvas_.dc().windowExt == QSizeF(1, 1)) {
                if (drawn_.isEmpty())
                    throw std::runtime_error("the WMF sets no window to frame it");
                canvas_.dc().windowOrg = drawn_.topLeft();
                canvas_.dc().windowExt = drawn_.size();
                canvas_.updateTransform();
            }
            framed_ = true;
        }
        RecordReader r(records_.substr(at + 6, std::size_t(words) * 2 - 6));
        // Only std::runtime_error is caught, and what the record changed before it failed stays in
        // place.
        try {
            record(function, r);
        } catch (const std::runtime_error&) {
            // A record short of its own fields is left out.
        }
        // Moves on by the stated size, not by what record() read, so unread fields or a record
        // given up halfway do not shift the next one.
        at += std::size_t(words) * 2;
    }
    // GDI leaves the carried EMF out; it is drawn, filling the frame, where the file draws
    // nothing itself (where it does, its records are that EMF translated).
    if (!drawsItself_ && !carriedBroken_ && carriedSize_ && carriedEmf_.size() == *carriedSize_)
        playCarriedMetafile(carriedEmf_, std::nullopt, canvas_, pixels_, nesting_);
}

// ESCAPE: a function, the size of its data, the data. Escapes ask things of a printer's
// driver, which a screen leaves alone; only comments carrying the EMF a file was made from
// are kept, each with a piece of it in order.
void WmfPlayer::escape(RecordReader& r)
{
    constexpr std::uint16_t comment = 0x000F;
    constexpr std::uint32_t emfComment = 0x43464D57; // "WMFC"
    if (r.u16() != comment)
        return;
    RecordReader data(r.bytes(r.u16()));
    // The || operators fix the order of the two reads. A comment that is no piece of an EMF
    // returns here without touching what was gathered.
    if (data.u32() != emfComment || data.u32() != 1 || carriedBroken_)
        return;
    // With the 8 bytes read above, this leads to byte 22 of the data. Piece size, bytes to come
    // and total follow, so the piece itself starts at byte 34.
    data.skip(4 + 2 + 4 + 4); // version, checksum, flags, count of the comments
    const std::uint32_t pieceSize = data.u32();
    data.skip(4); // bytes still to come
    const std::uint32_t total = data.u32();
    const std::string_view piece = data.bytes(pieceSize);
    // The pieces add up to the size the first names, which the file holds.
    if (!carriedSize_)
        carriedSize_ = total;
    // The subtraction cannot wrap, since no more than the first total is ever gathered: with 20000
    // stated and 16000 held, the next piece may have 4000 bytes at most. The bound by the file's
    // own size limits the memory a false total could claim.
    if (total != *carriedSize_ || total > records_.size()
        || piece.size() > total - carriedEmf_.size()) {
        carriedBroken_ = true;
        carriedEmf_ = {};
        return;
    }
    carriedEmf_ += piece;
}

// Plays one record, with `r` holding its fields without the head. Fields must be read in file
// order, so where several go into one call they are first read into locals. Functions without a
// case are ignored, and errors from short records are left to play().
void WmfPlayer::record(std::uint16_t function, RecordReader& r)
{
    DeviceContext& dc = canvas_.dc();
    // For changes to the window or viewport fields, which take effect on drawing through
    // updateTransform(). If reading the new value throws, the update is not reached.
    const auto moveFrame = [&](auto change) {
        change();
        canvas_.updateTransform();
    };
    switch (function) {
    case 0x0201:
        dc.backColor = colorRef(r.u32());
        break;
    case 0x0149: // SETLAYOUT
        canvas_.setLayout(r.u16());
        break;
    case 0x0626:
        escape(r);
        break;
    case 0x0209:
        dc.textColor = colorRef(r.u32());
        break;
    case 0x0102:
        dc.opaqueBackground = r.u16() == 2;
        break;
    case 0x0103:
        dc.mapMode = r.u16();
        break;
    case 0x0104:
        dc.rop2 = r.u16();
        break;
    case 0x0106:
        dc.windingFill = r.u16() == 2;
        break;
    case 0x012E:
        dc.textAlign = r.u16();
        break;
    case 0x0107:
        dc.stretchMode = r.u16();
        break;
    case 0x0108:
        dc.textExtra = r.s16();
        break;
    case 0x020B:
        moveFrame([&] { dc.windowOrg = readYx(r); });
        break;
    case 0x020C:
        moveFrame([&] {
            const QPointF e = readYx(r);
            dc.windowExt = QSizeF(e.x(), e.y());
        });
        break;
    case 0x020F:
        moveFrame([&] { dc.windowOrg += readYx(r); });
        break;
    case 0x0410:
        moveFrame([&] { // SCALEWINDOWEXT: yDenom, yNum, xDenom, xNum
            const double yDenom = r.s16(), yNum = r.s16(), xDenom = r.s16(), xNum = r.s16();
            // A zero denominator on either axis leaves both extents alone. Otherwise a width of
            // 1000 with xNum 1 and xDenom 2 becomes 500.
            if (xDenom != 0 && yDenom != 0)
                dc.windowExt = QSizeF(
                    dc.windowExt.width() * xNum / xDenom, dc.windowExt.height() * yNum / yDenom);
        });
        break;
    case 0x020D:
        moveFrame([&] { dc.viewportOrg = readYx(r); });
        break;
    case 0x0211:
        moveFrame([&] { dc.viewportOrg += readYx(r); });
        break;
    case 0x020E: {
        const QPointF e = readYx(r);
        canvas_.setWindowViewportExt(QSizeF(e.x(), e.y()));
        break;
    }
    case 0x0412: { // SCALEVIEWPORTEXT: yDenom, yNum, xDenom, xNum
        const double yDenom = r.s16(), yNum = r.s16(), xDenom = r.s16(), xNum = r.s16();
        const QSizeF ext = dc.viewportExt;
        // Scaling the default extent, which names no frame, means nothing.
        if (xDenom != 0 && yDenom != 0 && ext != QSizeF(1, 1))
            canvas_.setWindowViewportExt(
                QSizeF(ext.width() * xNum / xDenom, ext.height() * yNum / yDenom));
        break;
    }
    case 0x041F: { // SETPIXEL: colour, y, x
        // The colour comes first in the record, so it is read before the call that reads the
        // position.
        const QColor color = colorRef(r.u32());
        canvas_.setPixel(readYx(r), color);
        break;
    }
    case 0x0213:
        canvas_.lineTo(readYx(r));
        break;
    case 0x0214:
        canvas_.moveTo(readYx(r));
        break;
    case 0x0415:
        canvas_.excludeClip(readBox(r));
        break;
    case 0x0416:
        canvas_.intersectClip(readBox(r));
        break;
    case 0x0220:
        canvas_.offsetClip(readYx(r));
        break;
    case 0x0418:
        canvas_.ellipse(readBox(r));
        break;
    case 0x041B:
        canvas_.rectangle(readBox(r));
        break;
    case 0x061C: { // ROUNDRECT: height, width, box
        const double h = r.s16(), w = r.s16();
        canvas_.roundRect(readBox(r), QSizeF(w, h));
        break;
    }
    case 0x0817:
    case 0x081A:
    case 0x0830: { // ARC, PIE, CHORD: end, start, box
        const QPointF end = readYx(r);
        const QPointF start = readYx(r);
        const QRectF box = readBox(r);
        const auto kind = function == 0x0817 ? GdiCanvas::ArcKind::Arc
            : function == 0x081A             ? GdiCanvas::ArcKind::Pie
                                             : GdiCanvas::ArcKind::Chord;
        canvas_.arc(kind, box, start, end);
        break;
    }
    case 0x061D: { // PATBLT: rop, height, width, y, x
        const std::uint32_t rop = r.u32();
        const double h = r.s16(), w = r.s16();
        const QPointF at = readYx(r);
        canvas_.patBlt(QRectF(at, QSizeF(w, h)), rop);
        break;
    }
    case 0x001E:
        canvas_.saveDc();
        break;
    case 0x0127:
        // Read as signed, because GDI counts a negative number back from the current state.
        canvas_.restoreDc(r.s16());
        break;
    case 0x0324:
        canvas_.polygon(readPoints(r, r.u16()));
        break;
    case 0x0325:
        canvas_.polyline(readPoints(r, r.u16()));
        break;
    case 0x0538: { // POLYPOLYGON
        const std::uint16_t polygons = r.u16();
        // The counts are checked before the vector is sized by them.
        r.require(polygons, 2);
        std::vector<std::uint16_t> counts(polygons);
        for (auto& count : counts)
            count = r.u16();
        std::vector<QPolygonF> shapes;
        shapes.reserve(polygons);
        // The points follow after the whole list of counts: counts 3 and 4 mean two words, then 7
        // points in 28 bytes. Each polygon's count is checked again in readPoints().
        for (const std::uint16_t count : counts)
            shapes.push_back(readPoints(r, count));
        canvas_.polyPolygon(shapes);
        break;
    }
    case 0x012D:
        canvas_.selectObject(r.u16());
        break;
    case 0x01F0:
        canvas_.deleteObject(r.u16());
        break;
    case 0x02FA: { // CREATEPENINDIRECT
        GdiPen pen;
        pen.style = r.u16();
        pen.width = r.s16();
        // The width is stored as a point, of which only x is used.
        r.skip(2);
        pen.color = colorRef(r.u32());
        add(pen);
        break;
    }
    case 0x02FC: { // CREATEBRUSHINDIRECT
        const std::uint16_t style = r.u16();
        GdiBrush brush;
        brush.color = colorRef(r.u32());
        brush.hatch = r.u16();
        // Styles other than 1 and 2 become a solid brush in the record's colour.
        brush.kind = style == 1 ? GdiBrush::Kind::Null
            : style == 2        ? GdiBrush::Kind::Hatched
                                : GdiBrush::Kind::Solid;
        add(brush);
        break;
    }
    case 0x0142: { // DIBCREATEPATTERNBRUSH: style, colour usage, bitmap
        r.skip(2);
        const std::uint16_t usage = r.u16();
        GdiBrush brush;
        brush.kind = GdiBrush::Kind::Pattern;
        // A bitmap that cannot be decoded leaves the brush without a pattern; it is still added,
        // to keep the slot numbers right.
        if (auto image = decodeDib(r.bytes(r.left()), {}, canvas_.dibBudget(), palette(usage)))
            brush.pattern = *image;
        add(brush);
        break;
    }
    case 0x00F7: { // CREATEPALETTE: version, entries
        r.skip(2);
        add(GdiPalette { readPaletteEntries(r, r.u16()) });
        break;
    }
    case 0x0234:
        dc.palette = r.u16();
        break;
    case 0x0037: { // SETPALENTRIES of the selected palette: first, count, entries
        const std::uint16_t start = r.u16();
        canvas_.setPaletteEntries(dc.palette, start, readPaletteEntries(r, r.u16()));
        break;
    }
    case 0x0139:
        canvas_.resizePalette(dc.palette, r.u16());
        break;
    case 0x01F9:
    case 0x00F8:
        add(GdiBrush {});
        break; // other objects take a slot
    case 0x02FB:
        createFont(r);
        break;
    case 0x06FF:
        createRegion(r);
        break;
    case 0x0228: { // FILLREGION: brush, region
        const std::uint16_t brush = r.u16();
        const std::uint16_t region = r.u16();
        const GdiObject* b = canvas_.object(brush);
        const GdiObject* g = canvas_.object(region);
        // The file may name a slot that is empty or holds another kind of object, so both are
        // tested before std::get, which would throw on the wrong kind.
        if (b && g && std::holds_alternative<GdiBrush>(*b) && std::holds_alternative<GdiRegion>(*g))
            canvas_.fillRegion(
                std::get<GdiRegion>(*g).area, canvas_.qtBrush(std::get<GdiBrush>(*b)));
        break;
    }
    case 0x0429: { // FRAMEREGION: region, brush, height, width
        // Region first, then brush: the reverse of FILLREGION.
        const GdiObject* g = canvas_.object(r.u16());
        const GdiObject* b = canvas_.object(r.u16());
        const double height = r.s16(), width = r.s16();
        if (b && g && std::holds_alternative<GdiBrush>(*b) && std::holds_alternative<GdiRegion>(*g))
            canvas_.frameRegion(std::get<GdiRegion>(*g).area,
                canvas_.qtBrush(std::get<GdiBrush>(*b)), QSizeF(width, height));
        break;
    }
    case 0x012A: { // INVERTREGION
        const GdiObject* g = canvas_.object(r.u16());
        if (g && std::holds_alternative<GdiRegion>(*g))
            canvas_.invertRegion(std::get<GdiRegion>(*g).area);
        break;
    }
    case 0x012B: { // PAINTREGION
        const GdiObject* g = canvas_.object(r.u16());
        if (g && std::holds_alternative<GdiRegion>(*g))
            canvas_.fillRegion(std::get<GdiRegion>(*g).area, canvas_.qtBrush(dc.brush));
        break;
    }
    case 0x012C:
        canvas_.selectObject(r.u16());
        break; // SELECTCLIPREGION
    case 0x0521:
        text(r, false);
        break;
    case 0x0A32:
        text(r, true);
        break;
    case 0x0940:
    case 0x0B41:
    case 0x0F43:
    case 0x0D33:
    case 0x0922:
    case 0x0B23:
        // The reader lacks the 3 words of the head, so they are added back to get the size of the
        // whole record: 18 bytes of fields give 9 + 3 = 12.
        dibBlt(r, function, r.size() / 2 + 3);
        break;
    default:
        break;
    }
}

void WmfPlayer::createFont(RecordReader& r)
{
    GdiFont font;
    font.height = r.s16();
    font.width = r.s16();
    font.escapement = r.s16();
    r.skip(2);
    font.weight = r.s16();
    font.italic = r.u8() != 0;
    font.underline = r.u8() != 0;
    font.strikeOut = r.u8() != 0;
    font.charset = r.u8();
    r.skip(4);
    const std::string_view face = r.bytes(std::min<std::size_t>(32, r.left()));
    // The name ends at its first NUL. Without one, find() gives npos and the minimum takes all of
    // the bytes read.
    font.face = decodeText(face.substr(0, std::min(face.size(), face.find('\0'))), GdiFont {});
    add(font);
}

// Builds the region as a union of rectangles, one for each pair of x values in a scan. They are
// mapped to output pixels here, so a window set later does not move a region already created.
void WmfPlayer::createRegion(RecordReader& r)
{
    r.skip(10);
    const std::uint16_t scans = r.u16();
    r.skip(2 + 8);
    QRegion area;
    for (std::uint16_t i = 0; i < scans; ++i) {
        const std::uint16_t count = r.u16();
        const double top = r.s16(), bottom = r.s16();
        r.require(count, 2);
        // `count` is a number of x values, not of pairs: 4 of them make two rectangles, both
        // between this scan's top and bottom.
        for (std::uint16_t j = 0; j + 1 < count; j += 2) {
            const double left = r.s16(), right = r.s16();
            area += pixelRect(canvas_.logicalToOutput().mapRect(
                QRectF(QPointF(left, top), QPointF(right, bottom)).normalized()));
        }
        // Each scan ends with its count repeated.
        r.skip(2);
    }
    GdiRegion region { area };
    add(region);
}

// Reads both text records into one form. The extended one has its position first, then count,
// options, perhaps a box, the string and perhaps advances; the plain one has count, string, then
// position.
void WmfPlayer::text(RecordReader& r, bool extended)
{
    QPointF at;
    std::uint16_t count = 0;
    std::uint16_t options = 0;
    std::optional<QRectF> box;
    std::string_view raw;
    if (extended) {
        at = readYx(r);
        count = r.u16();
        options = r.u16();
        // Either of the two option bits, opaque or clipped, means that a box follows.
        if ((options & 0x6) != 0) {
            const double left = r.s16(), top = r.s16(), right = r.s16(), bottom = r.s16();
            box = QRectF(QPointF(left, top), QPointF(right, bottom));
        }
        raw = r.bytes(count);
        // Strings are padded to an even length, so 5 bytes take up 6. The record may end right at
        // the string, hence the test for bytes left; in the plain form the position still follows.
        r.skip(count % 2 != 0 && r.left() > 0 ? 1 : 0);
    } else {
        count = r.u16();
        raw = r.bytes(count);
        r.skip(count % 2);
        at = readYx(r);
    }
    const QString shown = decodeText(raw, canvas_.dc().font);
    std::vector<double> advances;
    // Advances are optional. Unless the record still holds one word for each byte of the string,
    // the list stays empty.
    if (extended && r.fits(count, 2) && count > 0 && r.left() >= std::size_t(count) * 2) {
        // One advance per byte; a double-byte character's two share its place.
        std::vector<double> perByte(count);
        for (auto& a : perByte)
            a = r.s16();
        advances = shownAdvances(shown, std::move(perByte));
    }
    canvas_.text(at, shown, advances, options, box);
}

// Sorts out the field layouts of six functions into a target box, a source rectangle and a bitmap.
// `words` is the size of the whole record, which is how a form without a bitmap is told apart;
// that form is passed on to patBlt().
void WmfPlayer::dibBlt(RecordReader& r, std::uint16_t function, std::size_t words)
{
    double xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
    QRectF box;
    // SETDIBTODEV holds no operation of its own and is drawn with this one; the other functions
    // overwrite it.
    std::uint32_t rop = 0x00CC0020;
    std::uint16_t usage = 0;
    if (function == 0x0D33) { // SETDIBTODEV: colour usage, scans, first scan, ...
        usage = r.u16();
        r.skip(4);
        ySrc = r.s16();
        xSrc = r.s16();
        cySrc = r.s16();
        cxSrc = r.s16();
        const QPointF at = readYx(r);
        // Target and source share one size, as this function does not scale.
        box = QRectF(at, QSizeF(cxSrc, cySrc));
    } else {
        rop = r.u32();
        if (function == 0x0F43)
            usage = r.u16();
        // BITBLT and STRETCHBLT carry a Bitmap16, their DIB forms a DIB; without a bitmap
        // a word more stands in its place.
        const bool bitBlt = function == 0x0940 || function == 0x0922;
        // 0x0F43 counts as having a bitmap whatever its size. Without one, a BITBLT is 12 words,
        // and a STRETCHBLT, with two more for the source size, is 14.
        const bool withBitmap = function == 0x0F43 || (bitBlt ? words != 12 : words != 14);
        if (!bitBlt) {
            cySrc = r.s16();
            cxSrc = r.s16();
        }
        ySrc = r.s16();
        xSrc = r.s16();
        if (!withBitmap)
            r.skip(2);
        const double h = r.s16(), w = r.s16();
        const QPointF at = readYx(r);
        box = QRectF(at, QSizeF(w, h));
        if (bitBlt) {
            // BITBLT stores no source size; it is that of the target.
            cxSrc = w;
            cySrc = h;
        }
        if (!withBitmap) {
            canvas_.patBlt(box, rop);
            return;
        }
    }
    const std::string_view bitmap = r.bytes(r.left());
    const DeviceContext& dc = canvas_.dc();
    const auto image = function == 0x0922 || function == 0x0B23
        ? decodeBitmap16(bitmap, dc.textColor.rgb(), dc.backColor.rgb(), canvas_.systemColors(),
            canvas_.dibBudget())
        : decodeDib(bitmap, {}, canvas_.dibBudget(), palette(usage));
    if (!image)
        return;
    // SETDIBTODEV counts its source y from the bottom of the bitmap, so it is turned round: in an
    // image 100 high, ySrc 10 and cySrc 30 give a top of 60.
    const QRectF source = function == 0x0D33
        ? QRectF(xSrc, image->height() - ySrc - cySrc, cxSrc, cySrc)
        : QRectF(xSrc, ySrc, cxSrc, cySrc);
    canvas_.bitmap(box, *image, source, rop);
}

} // namespace

// Walks the records as play() does, without drawing, and returns false where play() would give up:
// a cut header, a record past the end, or drawing before there is a frame. Its checks must change
// together with those in play(). `drawnKnown` says whether a box will be there to frame a file
// that sets no window.
bool wmfPlayable(std::string_view bytes, bool drawnKnown)
{
    RecordReader r(bytes);
    const bool placeable = r.u32() == placeableMagic;
    const std::size_t start = headerSize + (placeable ? placeableSize : 0);
    if (start > bytes.size())
        return false;
    const std::string_view records = bytes.substr(start);
    bool framed = placeable || drawnKnown;
    std::size_t at = 0;
    while (at + 6 <= records.size()) {
        RecordReader head(records.substr(at, 6));
        const std::uint64_t words = head.u32();
        const std::uint16_t function = head.u16();
        if (function == 0x0000)
            return true;
        if (words < 3 || words > (records.size() - at) / 2)
            return false;
        // Of the window records, only the one that sets the extent counts as a frame; an origin
        // alone gives no size.
        framed = framed || function == 0x020C;
        if (!framed && drawsSomething(function))
            return false;
        at += std::size_t(words) * 2;
    }
    return true;
}

// `bytes` is viewed, not copied, and must stay valid until this returns.
void playWmf(std::string_view bytes, QPainter& painter, QSize pixels, Nesting nesting, QRectF drawn)
{
    WmfPlayer player(bytes, painter, pixels, nesting, drawn);
    player.play();
}

} // namespace metafile_helper
