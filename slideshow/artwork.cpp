// SPDX-License-Identifier: GPL-2.0-or-later
#include "slideshow/artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

QImage pointingHand()
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 40, 20), 1));
    p.setBrush(QColor(255, 214, 160));
    // The raised index finger, then the fist with its folded fingers, then the cuff.
    p.drawRoundedRect(QRectF(9.5, 1.5, 4, 12), 2, 2);
    p.drawRoundedRect(QRectF(5.5, 9.5, 13, 9), 3, 3);
    for (const double x : { 13.5, 16.0 })
        p.drawLine(QPointF(x, 10), QPointF(x, 14));
    p.setBrush(QColor(40, 90, 200));
    p.drawRect(QRectF(6.5, 18.5, 11, 4));
    return image;
}

QImage magicWand()
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The wand: a black stick with a white tip, from the lower left up to the right.
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 42), QPointF(30, 20));
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(27, 23), QPointF(31, 19));
    // A yellow star at the tip and a few sparks round it.
    QPainterPath star;
    const QPointF centre(35, 14);
    for (int i = 0; i < 10; ++i) {
        const double angle = M_PI / 5 * i - M_PI / 2;
        const double radius = i % 2 == 0 ? 10 : 4;
        const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(160, 110, 0), 1));
    p.setBrush(QColor(255, 220, 40));
    p.drawPath(star);
    p.setPen(QPen(QColor(255, 200, 0), 2, Qt::SolidLine, Qt::RoundCap));
    for (const QPointF& spark : { QPointF(20, 8), QPointF(44, 28), QPointF(24, 30) })
        p.drawPoint(spark);
    return image;
}
