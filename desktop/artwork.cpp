// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktop/artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace artwork {

namespace {

// Paints small pictures in code with QPainter, so no image files are loaded. Each public function
// starts from a fresh canvas, paints back to front in fixed pixel coordinates and returns the
// image by value; no state is kept between calls. Later shapes cover earlier ones, so the order of
// the drawing calls is part of each picture. Changing a canvas size means reworking the
// coordinates drawn on it.
constexpr int buttonSide = 48;

QImage canvas(QSize size, QColor background = Qt::transparent)
{
    // QImage leaves its new pixels uninitialised, so the fill is needed even for a transparent
    // background.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

void antialiased(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
}

// Expects a painter with no brush set, because drawRect would otherwise fill the sunken field. For
// trayButton's bar, 48 wide from (0, 30), the field starts at x = 48 / 3 = 16 and y = 33, which
// leaves room for the icons at x = 22 and 34.
void drawTaskBar(QPainter& p, QRect bar)
{
    p.fillRect(bar, QColor(0xC0, 0xC0, 0xC0));
    p.setPen(Qt::white);
    p.drawLine(bar.topLeft(), bar.topRight());
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(bar.adjusted(bar.width() / 3, 3, -3, -3));
}

} // namespace

QImage folderButton()
{
    QImage image = canvas({ buttonSide, buttonSide });
    QPainter p(&image);
    antialiased(p);
    p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5));
    p.setBrush(QColor(0xF0, 0xC8, 0x40));
    p.drawRoundedRect(QRectF(4, 12, 40, 28), 3, 3);
    p.drawRect(QRectF(4, 8, 16, 6));
    p.setBrush(QColor(0xFF, 0xE0, 0x70));
    // The front flap leans to the right and covers the lower part of the back, which makes the
    // folder look open.
    p.drawPolygon(QPolygonF({ { 8, 20 }, { 46, 20 }, { 40, 40 }, { 4, 40 } }));
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten points, 36 degrees apart, alternate between radius 9 for the tips and 4 for the
        // notches. The start at -90 degrees points up because y grows downwards: i = 0 gives (30,
        // 20), i = 1 about (32.4, 25.8).
        const double radius = i % 2 ? 4.0 : 9.0;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point(30 + radius * std::cos(angle), 29 + radius * std::sin(angle));
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(0xA0, 0x20, 0x00), 1));
    p.setBrush(QColor(0xE0, 0x30, 0x10));
    p.drawPath(star);
    return image;
}

QImage trayButton()
{
    QImage image = canvas({ buttonSide, buttonSide });
    QPainter p(&image);
    drawTaskBar(p, QRect(0, 30, buttonSide, 18));
    p.fillRect(QRect(22, 36, 8, 8), QColor(0x20, 0x60, 0xC0));
    p.fillRect(QRect(34, 36, 8, 8), QColor(0x20, 0xA0, 0x40));
    // Smoothing starts after the bar and icons, whose straight edges stay sharp, and serves the
    // slanted arrow.
    antialiased(p);
    p.setPen(QPen(QColor(0x00, 0x00, 0xC0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(12, 6), QPointF(24, 24));
    p.drawPolyline(QPolygonF({ { 16, 24 }, { 25, 25 }, { 26, 16 } }));
    return image;
}

QImage speedButton()
{
    QImage image = canvas({ buttonSide, buttonSide });
    QPainter p(&image);
    antialiased(p);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(0xD0, 0xD0, 0xD0));
    p.drawRect(QRectF(20, 2, 8, 5));
    p.setBrush(Qt::white);
    // The face reaches from y = 8 to 46, which is why its centre lies below the middle: the knob
    // above needs the space.
    p.drawEllipse(QPointF(24, 27), 19, 19);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.5));
    for (int i = 0; i < 12; ++i) {
        // Twelve ticks, 30 degrees apart, run from radius 15 to 17, inside the face's 19. The
        // first goes from (39, 27) to (41, 27).
        const double angle = i * std::numbers::pi / 6;
        p.drawLine(QPointF(24 + 15 * std::cos(angle), 27 + 15 * std::sin(angle)),
            QPointF(24 + 17 * std::cos(angle), 27 + 17 * std::sin(angle)));
    }
    p.setPen(QPen(QColor(0xC0, 0x00, 0x00), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 27), QPointF(34, 17));
    p.setBrush(QColor(0xC0, 0x00, 0x00));
    // Drawn after the hand so that the hub covers its inner end.
    p.drawEllipse(QPointF(24, 27), 2.5, 2.5);
    return image;
}

QImage trayStrip()
{
    QImage image = canvas({ 116, 31 }, QColor(0x00, 0x80, 0x80));
    QPainter p(&image);
    drawTaskBar(p, QRect(0, 8, 116, 23));
    p.fillRect(QRect(44, 16, 8, 8), QColor(0x20, 0x60, 0xC0));
    p.fillRect(QRect(56, 16, 8, 8), QColor(0xE0, 0x30, 0x10));
    QFont font;
    // A size in pixels, not points, keeps the text in proportion to its 44 by 17 box at any screen
    // resolution.
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(68, 11, 44, 17), Qt::AlignCenter, QStringLiteral("12:00"));
    return image;
}

QImage product()
{
    QImage image = canvas({ 84, 183 }, QColor(0x00, 0x00, 0x80));
    QPainter p(&image);
    antialiased(p);
    QLinearGradient sky(0, 0, 0, 183);
    sky.setColorAt(0, QColor(0x30, 0x60, 0xD0));
    sky.setColorAt(1, QColor(0x00, 0x00, 0x60));
    p.fillRect(image.rect(), sky);
    // A framed picture: a sun over hills.
    const QRectF picture(10, 20, 64, 52);
    // The 4-pixel pen straddles the rectangle's edge, 2 pixels each way, so the opening inside
    // runs from (12, 22) to (72, 70). The hills below use exactly these side and bottom limits.
    p.setPen(QPen(QColor(0xE0, 0xC0, 0x60), 4));
    p.setBrush(QColor(0x90, 0xD0, 0xFF));
    p.drawRect(picture);
    // Without this the sun and hills would get the frame's thick outline too.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD0, 0x20));
    p.drawEllipse(QPointF(56, 36), 7, 7);
    p.setBrush(QColor(0x30, 0xA0, 0x30));
    p.drawPolygon(
        QPolygonF({ { 12, 70 }, { 12, 56 }, { 32, 44 }, { 50, 62 }, { 72, 52 }, { 72, 70 } }));
    QFont font;
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 96, 84, 24), Qt::AlignCenter, QStringLiteral("Lumora"));
    p.drawText(QRectF(0, 118, 84, 24), Qt::AlignCenter, QStringLiteral("Viewer"));
    font.setPixelSize(30);
    // The painter holds its own copy of the font, so the new size has to be set again.
    p.setFont(font);
    p.setPen(QColor(0xFF, 0xD0, 0x20));
    p.drawText(QRectF(0, 140, 84, 36), Qt::AlignCenter, QStringLiteral("99"));
    return image;
}

QImage webButton()
{
    QImage image = canvas({ buttonSide, buttonSide });
    QPainter p(&image);
    antialiased(p);
    const QRectF globe(4, 4, 40, 40);
    p.setPen(QPen(QColor(0x00, 0x30, 0x80), 1.5));
    p.setBrush(QColor(0x40, 0x90, 0xE0));
    p.drawEllipse(globe);
    // The globe's fill must be off here, or the inner ellipse would be painted as a solid shape.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(14, 4, 20, 40));
    p.drawLine(QPointF(24, 4), QPointF(24, 44));
    p.drawLine(QPointF(4, 24), QPointF(44, 24));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From 200
    // degrees over 140 this is the underside of its ellipse, lowest at y = 18; the next arc
    // mirrors it, highest at y = 30.
    p.drawArc(QRectF(6, -6, 36, 24), 200 * 16, 140 * 16);
    p.drawArc(QRectF(6, 30, 36, 24), 20 * 16, 140 * 16);
    return image;
}

} // namespace artwork
