// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_helper/dib_image.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>
#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace metafile_helper {

// A GDI colour reference: 0x00BBGGRR.
QColor colorRef(std::uint32_t value);

// The pixels a rectangle covers, its sides held within 2^24 of the origin first so that no
// coordinate overflows an int.
QRect pixelRect(const QRectF& box);

struct GdiPen
{
    std::uint32_t style = 0; // PS_ style, end cap, join and type bits
    double width = 0; // logical units; 0: one device pixel
    QColor color = Qt::black;
    std::vector<double> dashes; // PS_USERSTYLE's: logical units, or device pixels if cosmetic
};

struct GdiBrush
{
    enum class Kind { Solid, Null, Hatched, Pattern };
    Kind kind = Kind::Solid;
    QColor color = Qt::white;
    std::uint32_t hatch = 0;
    QImage pattern;
};

struct GdiFont
{
    double height = -12; // logical units: below 0 the em height, above the cell height
    double width = 0;
    int escapement = 0; // tenths of a degree
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 1;
    QString face;
};

struct GdiRegion
{
    QRegion area; // device units
};

struct GdiPalette
{
    std::vector<QRgb> colors;
};

using GdiObject = std::variant<std::monostate, GdiPen, GdiBrush, GdiFont, GdiRegion, GdiPalette>;

// The device context as GDI keeps it while a metafile plays.
struct DeviceContext
{
    GdiPen pen;
    GdiBrush brush;
    GdiFont font;
    QColor textColor = Qt::black;
    QColor backColor = Qt::white;
    bool opaqueBackground = true;
    bool windingFill = false;
    int rop2 = 13; // R2_COPYPEN
    std::uint32_t textAlign = 0;
    int mapMode = 1; // MM_TEXT
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt { 1, 1 }, viewportExt { 1, 1 };
    QTransform world;
    QPointF position; // the current position, logical units
    std::optional<QRegion> clip; // output pixels; none: unclipped
    bool clockwiseArcs = false;
    int textExtra = 0;
    int stretchMode = 1; // BLACKONWHITE; 4: HALFTONE
    std::uint32_t palette = 0x8000000F; // the selected palette's handle: the default one
    std::uint32_t layout = 0; // LAYOUT_ bits: right to left, bitmaps kept unmirrored
    std::optional<QPointF> brushOrigin; // device units; none: the output's origin
};

// Draws GDI operations, in logical units of the current device context, onto a painter over
// the output pixels. The metafile players decode records into these calls.
class GdiCanvas
{
public:
    // `deviceToOutput` maps the metafile's device units to the output pixels; `unitsPerMm`
    // is the reference device's pixels per millimetre, for the metric mapping modes; a
    // right-to-left layout mirrors the drawing about `outputWidth` output pixels. The
    // painter's transform and clip as they stand place the output pixels (a metafile nested
    // in another draws into a box of it); `budget` is shared by all files nested in one.
    GdiCanvas(QPainter& painter, QTransform deviceToOutput, double outputWidth, QSizeF unitsPerMm,
        std::size_t objects, DibBudget& budget);

    DeviceContext& dc() { return dc_; }

    // How logical units become device units: the world transform, the window and viewport
    // as the mapping mode uses them. Players call it after changing them.
    void updateTransform();
    // WMF: the window, wherever the file moves it, fills `pixels`; device units are output
    // pixels.
    void useWindowFrame(QSizeF pixels);
    // WMF: a viewport extent; the first one set is the frame from then on.
    void setWindowViewportExt(QSizeF ext);
    const QTransform& logicalToOutput() const { return toOutput_; }
    // SetLayout: with LAYOUT_RTL the drawing is mirrored across the device, as GDI mirrors
    // it, bitmaps too unless LAYOUT_BITMAPORIENTATIONPRESERVED.
    void setLayout(std::uint32_t layout);
    // SetBrushOrgEx: where hatches and patterns start, in device units.
    void setBrushOrigin(QPointF deviceOrigin);

    void saveDc();
    void restoreDc(int relative);

    // Objects: the table of handles, stock objects at 0x80000000 and above.
    std::size_t addObject(GdiObject object); // WMF: the lowest free slot
    void setObject(std::uint32_t index, GdiObject object);
    void selectObject(std::uint32_t index);
    void deleteObject(std::uint32_t index);
    const GdiObject* object(std::uint32_t index) const;
    // Palettes: the colours of the selected one, for bitmaps whose colours are indices into
    // it; changing the entries of one.
    const std::vector<QRgb>& paletteColors() const;
    // The system's twenty static colours: the default palette.
    static const std::vector<QRgb>& systemColors();
    void setPaletteEntries(std::uint32_t index, std::size_t start, const std::vector<QRgb>& colors);
    void resizePalette(std::uint32_t index, std::size_t count);

    // Shapes, in logical units.
    void moveTo(QPointF p) { dc_.position = p; }
    void lineTo(QPointF p);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyPolygon(const std::vector<QPolygonF>& polygons);
    void polyBezier(const QPolygonF& points, bool fromPosition);
    // Points with their PT_ kinds (move, line, Bézier, close), from the current position.
    void polyDraw(const QPolygonF& points, const std::vector<std::uint8_t>& types);
    void setPixel(QPointF at, QColor color);
    void rectangle(QRectF box);
    void roundRect(QRectF box, QSizeF corner);
    void ellipse(QRectF box);
    enum class ArcKind { Arc, Chord, Pie, ArcTo };
    void arc(ArcKind kind, QRectF box, QPointF start, QPointF end);
    void fillRect(QRectF box, const QBrush& brush);
    void patBlt(QRectF box, std::uint32_t rop);
    // Gradients: a rectangle's colours running across or down it, a triangle's mixed from
    // its corners'.
    void gradientRect(QRectF box, QColor from, QColor to, bool vertical);
    void gradientTriangle(const QPolygonF& corners, const std::array<QColor, 3>& colors);

    // Paths: between beginPath() and endPath() the shapes are recorded, not drawn.
    void beginPath();
    void endPath() { recording_ = false; }
    void closeFigure();
    void strokePath();
    void fillPath();
    void strokeAndFillPath();
    void selectClipPath(int mode);
    void abortPath();

    // Clipping. Rectangles in logical units, regions in device units.
    void intersectClip(QRectF box);
    void excludeClip(QRectF box);
    void selectClipRegion(const std::optional<QRegion>& deviceRegion, int mode);
    void offsetClip(QPointF by);
    void fillRegion(const QRegion& deviceRegion, const QBrush& brush);
    // The region's border `border` logical units wide and high, in the brush.
    void frameRegion(const QRegion& deviceRegion, const QBrush& brush, QSizeF border);
    void invertRegion(const QRegion& deviceRegion);

    // Text at `at` (logical units): already decoded, with each character's advance in
    // logical units when the record gives them. `options`: ETO_ flags; `box` their rectangle.
    void text(QPointF at, const QString& text, const std::vector<double>& advances,
        std::uint32_t options, std::optional<QRectF> box);

    // A bitmap stretched over `box` (logical units) with a raster operation.
    void bitmap(QRectF box, const QImage& image, QRectF source, std::uint32_t rop);
    void alphaBlend(
        QRectF box, const QImage& image, QRectF source, int constantAlpha, bool perPixel);
    void transparentBlt(QRectF box, const QImage& image, QRectF source, QColor transparent);
    // MaskBlt: the foreground raster operation of `rop4` where the mask (its pixels lined up
    // with the source's from `maskAt`) is set, the background one where it is not.
    void maskBlt(QRectF box, const QImage& image, QRectF source, std::uint32_t rop4,
        const std::optional<QImage>& mask, QPoint maskAt);
    // PlgBlt: the source onto the parallelogram of its upper-left, upper-right and lower-left
    // corners (logical units), where the mask is set.
    void plgBlt(const QPolygonF& corners, const QImage& image, QRectF source,
        const std::optional<QImage>& mask, QPoint maskAt);

    DibBudget& dibBudget() { return dibBudget_; }
    QPainter& painter() { return painter_; }
    // One-pixel lines drawn aliased, as GDI draws them: three times as fast, for files of
    // very many records.
    void drawAliasedLines() { aliasedLines_ = true; }
    // EMF: arcs turn in their direction in logical space, as GDI's advanced graphics mode
    // draws them; WMF: in device space.
    void drawArcsInLogicalSpace() { arcsInLogicalSpace_ = true; }
    // The brush of a WMF or EMF logical brush: colour and hatch in the context's colours.
    QBrush qtBrush(const GdiBrush& brush) const;

private:
    QPen qtPen() const;
    // The window and viewport, and the world, as the mapping mode uses them: logical units to
    // output pixels before the layout's mirroring.
    QTransform pageToOutput() const;
    bool mirrored() const { return (dc_.layout & 1) != 0; }
    // Whether the layout draws bitmaps unmirrored (LAYOUT_BITMAPORIENTATIONPRESERVED).
    bool keepsBitmaps() const { return mirrored() && (dc_.layout & 8) != 0; }
    // The layout's mirroring of output pixels across the device, or none.
    QTransform layoutMirror() const;
    // Device units to output pixels, mirrored with the layout.
    QTransform deviceToOutput() const { return deviceToOutput_ * layoutMirror(); }
    void applyBrushOrigin();
    void drawMirrored(QRectF box, const QImage& image, QRectF source);
    // The source pixels whose mask pixels are set, in source pixels.
    static QRegion maskRegion(const QImage& mask, QRectF source, QPoint maskAt);
    // The triangle's colours (corners in output pixels) in `shade`, whose top left is `at`.
    static void shadeTriangle(
        QImage& shade, QPoint at, const QPolygonF& out, const std::array<QColor, 3>& colors);
    void addToPath(const QPainterPath& piece);
    bool drawsNothing() const;
    void applyClip();
    // The painter's device in output pixels.
    QRect wholeDevice() const;
    void setRop(int rop2);
    // Draws an outline path (output pixels) with the pen and the brush.
    void draw(const QPainterPath& path, bool fill, bool stroke);
    void drawPolyline(const QPolygonF& outputPoints);
    QPolygonF toOutput(const QPolygonF& points) const { return toOutput_.map(points); }
    QPainterPath arcPath(ArcKind kind, QRectF box, QPointF start, QPointF end) const;
    double outputScale() const;
    QPainterPath fillable(QPainterPath path) const;
    QPainterPath strokable(const QPainterPath& path, const QPen& pen) const;

    QPainter& painter_;
    QTransform base_; // output pixels to the painter's device
    std::optional<QPainterPath> outerClip_; // output pixels; none: the whole device
    QTransform deviceToOutput_;
    double outputWidth_;
    QSizeF unitsPerMm_;
    QTransform toOutput_;
    std::optional<QSizeF> windowFrame_;
    std::optional<QRectF> viewportFrame_; // device units

    DeviceContext dc_;
    std::vector<DeviceContext> saved_;
    std::vector<GdiObject> objects_;
    QPainterPath path_; // output pixels
    bool recording_ = false;
    bool aliasedLines_ = false;
    bool arcsInLogicalSpace_ = false;
    std::uint64_t shadedPixelsLeft_ = 64ULL << 20;
    DibBudget& dibBudget_;
};

} // namespace metafile_helper
