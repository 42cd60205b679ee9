// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-floor-metafile exact|inside WIDTH HEIGHT [MS [PARSE_MB]] < FILE`: the floor of the
// metafile helper. It answers as the helper does (metafile_answer.h), but draws the benchmark's own
// metafiles (those of `lumora-bench make-emf` and `make-wmf-shapes`) with the least code: one
// loop over the records, each shape handed straight to QPainter, no device context beyond
// the pen, the brush and the window the drawing needs, no bounds, no checks of the file. It
// links Qt Gui alone.
#include "app/picture/metafile_answer.h"
#include "app/picture/metafile_header.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string readInput()
{
    std::string data;
    char chunk[65536];
    for (ssize_t n = 0; (n = ::read(STDIN_FILENO, chunk, sizeof chunk)) > 0;)
        data.append(chunk, std::size_t(n));
    return data;
}

bool writeOut(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Little-endian fields at a byte offset, unchecked: the floor reads only files made for it.
struct Bytes
{
    const std::string& data;
    std::uint32_t u32(std::size_t at) const
    {
        std::uint32_t v = 0;
        std::memcpy(&v, data.data() + at, 4);
        return v;
    }
    std::int32_t s32(std::size_t at) const { return std::int32_t(u32(at)); }
    std::int16_t s16(std::size_t at) const
    {
        std::int16_t v = 0;
        std::memcpy(&v, data.data() + at, 2);
        return v;
    }
};

QColor colorRef(std::uint32_t v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// A one-pixel pen as the player makes it: cosmetic, and aliased in files of very many records.
QPen linePen(QColor color)
{
    QPen pen(color, 1);
    pen.setCosmetic(true);
    return pen;
}

// The EMF's two-point POLYLINE16 records, the frame filling the picture.
void drawEmf(const Bytes& b, QPainter& painter, QSize pixels)
{
    const double perMmX = double(b.s32(72)) / b.s32(80), perMmY = double(b.s32(76)) / b.s32(84);
    const double left = b.s32(24) * perMmX / 100, top = b.s32(28) * perMmY / 100;
    const double sx = pixels.width() / ((b.s32(32) - b.s32(24)) * perMmX / 100);
    const double sy = pixels.height() / ((b.s32(36) - b.s32(28)) * perMmY / 100);
    if (b.u32(52) > 100'000)
        painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(linePen(Qt::black));
    QPolygonF line;
    for (std::size_t at = b.u32(4); at + 8 <= b.data.size();) {
        const std::uint32_t type = b.u32(at), size = b.u32(at + 4);
        if (type == 14 || size < 8)
            break;
        if (type == 87) { // POLYLINE16
            const std::size_t count = b.u32(at + 24);
            line.resize(qsizetype(count));
            for (std::size_t i = 0; i < count; ++i)
                line[qsizetype(i)] = QPointF((b.s16(at + 28 + 4 * i) - left) * sx + 0.5,
                    (b.s16(at + 30 + 4 * i) - top) * sy + 0.5);
            painter.drawPolyline(line);
        }
        at += size;
    }
}

// The WMF's pens, brushes, rectangles, ellipses and polygons, its window filling the picture.
void drawWmf(const Bytes& b, QPainter& painter, QSize pixels)
{
    std::size_t at = b.u32(0) == 0x9AC6CDD7 ? 22 : 0;
    at += 18;
    QPointF origin;
    QSizeF extent(1, 1);
    struct Object
    {
        bool used = false;
        bool isPen = false;
        QPen pen;
        QBrush brush;
    };
    std::vector<Object> objects(std::size_t(std::uint16_t(b.s16(at - 18 + 10))));
    const auto add = [&objects](const Object& made) {
        for (Object& o : objects)
            if (!o.used) {
                o = made;
                return;
            }
    };
    QPen pen = linePen(Qt::black);
    QBrush brush(Qt::white);
    const auto scale = [&] {
        return QSizeF(pixels.width() / extent.width(), pixels.height() / extent.height());
    };
    const auto map = [&](double x, double y) {
        const QSizeF s = scale();
        return QPointF((x - origin.x()) * s.width(), (y - origin.y()) * s.height());
    };
    const auto box = [&](std::size_t p) {
        return QRectF(map(b.s16(p + 6), b.s16(p + 4)), map(b.s16(p + 2), b.s16(p))).normalized();
    };
    const auto draw = [&](auto&& shape) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        shape(QPointF());
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        shape(QPointF(0.5, 0.5));
    };
    while (at + 6 <= b.data.size()) {
        const std::size_t words = b.u32(at);
        const auto function = std::uint16_t(b.s16(at + 4));
        const std::size_t p = at + 6;
        if (function == 0 || words < 3)
            break;
        switch (function) {
        case 0x020B: // SetWindowOrg
            origin = QPointF(b.s16(p + 2), b.s16(p));
            break;
        case 0x020C: // SetWindowExt
            extent = QSizeF(b.s16(p + 2), b.s16(p));
            break;
        case 0x02FA: { // CreatePenIndirect: the first free slot
            const double width = b.s16(p + 2) * scale().width();
            const QColor color = colorRef(b.u32(p + 6));
            const QPen made = width <= 1.5
                ? linePen(color)
                : QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            add({ true, true, made, {} });
            break;
        }
        case 0x02FC: // CreateBrushIndirect
            add({ true, false, {}, QBrush(colorRef(b.u32(p + 2))) });
            break;
        case 0x012D: { // SelectObject
            const Object& o = objects.at(std::size_t(b.s16(p)));
            if (o.isPen)
                pen = o.pen;
            else
                brush = o.brush;
            break;
        }
        case 0x01F0: // DeleteObject
            objects.at(std::size_t(b.s16(p))) = Object {};
            break;
        case 0x041B: // Rectangle
            draw([&](QPointF by) { painter.drawRect(box(p).translated(by)); });
            break;
        case 0x0418: // Ellipse
            draw([&](QPointF by) { painter.drawEllipse(box(p).translated(by)); });
            break;
        case 0x0324: { // Polygon
            QPolygonF points;
            for (int i = 0; i < b.s16(p); ++i)
                points << map(b.s16(p + 2 + 4 * std::size_t(i)), b.s16(p + 4 + 4 * std::size_t(i)));
            draw([&](QPointF by) { painter.drawPolygon(points.translated(by)); });
            break;
        }
        default:
            break;
        }
        at += 2 * words;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) // exact|inside WIDTH HEIGHT, then the helper's time and parse budget
        return 2;
    const std::string input = readInput();
    const forms::MetafileKind kind = forms::metafileKindOf(input);
    const auto natural = kind == forms::MetafileKind::Emf ? forms::emfHeaderSize(input)
                                                          : forms::placeableWmfSize(input);
    if (!natural)
        return 1;
    const QSize size(int(natural->width), int(natural->height));
    const QSize pixels
        = forms::metafilePixelSize(size, QSize(std::atoi(argv[2]), std::atoi(argv[3])),
            std::strcmp(argv[1], "exact") == 0 ? forms::MetafileFit::Exact
                                               : forms::MetafileFit::Inside);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const Bytes bytes { input };
        if (kind == forms::MetafileKind::Emf)
            drawEmf(bytes, painter, pixels);
        else
            drawWmf(bytes, painter, pixels);
    }
    const QByteArray line = forms::answerLine({ size, pixels });
    return writeOut(line.constData(), std::size_t(line.size()))
            && writeOut(
                reinterpret_cast<const char*>(image.constBits()), std::size_t(image.sizeInBytes()))
        ? 0
        : 1;
}
