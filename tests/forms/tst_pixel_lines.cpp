// SPDX-License-Identifier: GPL-2.0-or-later
// Lines and rings filled as rectangles are the very pixels a pen of one pixel draws, and they
// are filled only where the painter draws whole pixels one to one.
#include <QPicture>
#include <QTest>
#include <QtMath>
#include <functional>

#include "app/forms/image_control.h"
#include "app/forms/pixel_lines.h"

namespace {

using Draw = std::function<void(QPainter&)>;

// Opaque, and different from the canvas colour in red, green and blue, so a missing or extra pixel
// shows in the comparison.
const QColor ink(40, 90, 160);

// `draw` on a canvas of its own, shifted by `shift`.
QImage drawn(const Draw& draw, QPoint shift)
{
    QImage canvas(40, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor(230, 220, 200));
    QPainter painter(&canvas);
    // The shift is set before drawing, so both ways of drawing get the same coordinates and must
    // apply the painter's translation themselves.
    painter.translate(shift);
    draw(painter);
    return canvas;
}

} // namespace

Q_DECLARE_METATYPE(Draw)

class PixelLinesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void asThePenDraws_data()
    {
        QTest::addColumn<Draw>("pen");
        QTest::addColumn<Draw>("filled");
        QTest::addColumn<QPoint>("shift");
        // Gives the same line twice, by pen and by fill. The points are captured by value because
        // the functions run later, in the test itself, when this slot has returned.
        const auto line = [](QPoint from, QPoint to) {
            return std::pair(Draw([=](QPainter& p) {
                p.setPen(ink);
                p.drawLine(from, to);
            }),
                Draw([=](QPainter& p) { forms::fillLine(p, from, to, ink); }));
        };
        const auto ring = [](QRect area) {
            return std::pair(Draw([=](QPainter& p) {
                p.setPen(ink);
                // A pen of one pixel covers one more pixel than the rectangle's width and height.
                // The area 20 x 15 is therefore drawn as 19 x 14 to cover the same pixels as the
                // filled ring.
                p.drawRect(area.adjusted(0, 0, -1, -1));
            }),
                Draw([=](QPainter& p) { forms::fillRing(p, area, ink); }));
        };
        const auto row
            = [](const char* name, const std::pair<Draw, Draw>& both, QPoint shift = {}) {
                  QTest::newRow(name) << both.first << both.second << shift;
              };
        row("line across", line({ 2, 5 }, { 30, 5 }));
        row("line down", line({ 7, 1 }, { 7, 25 }));
        // The end lies left of the start, so a width taken simply as end minus start would be
        // negative.
        row("line drawn backwards", line({ 30, 9 }, { 3, 9 }));
        row("line upwards", line({ 12, 28 }, { 12, 2 }));
        // Both ends belong to the line, so equal points still give one pixel.
        row("line of one pixel", line({ 4, 4 }, { 4, 4 }));
        row("line of two pixels", line({ 4, 4 }, { 5, 4 }));
        // With the shift the line runs from x 9 to 27 at y 2.
        row("line shifted", line({ 2, 5 }, { 20, 5 }), { 7, -3 });
        // Sticks out on both sides of the 40 columns, on the last of the 30 rows, so only the
        // clipped part shows.
        row("line beyond the canvas", line({ -5, 29 }, { 60, 29 }));
        row("ring", ring({ 3, 2, 20, 15 }));
        row("ring shifted", ring({ 3, 2, 20, 15 }), { -2, 5 });
        // The smallest square ring with a hole, the single pixel at (6, 6).
        row("ring of 3 x 3", ring({ 5, 5, 3, 3 }));
        // From here on the rings are too small or thin to have a hole, and opposite sides touch or
        // coincide.
        row("ring of 2 x 2", ring({ 5, 5, 2, 2 }));
        row("ring of 1 x 1", ring({ 5, 5, 1, 1 }));
        row("ring of 1 x 2", ring({ 5, 5, 1, 2 }));
        row("ring of 2 x 1", ring({ 5, 5, 2, 1 }));
        row("ring one pixel high", ring({ 2, 6, 12, 1 }));
        row("ring two pixels wide", ring({ 2, 6, 2, 12 }));
        row("ring as large as the canvas", ring({ 0, 0, 40, 30 }));
    }
    void asThePenDraws()
    {
        QFETCH(Draw, pen);
        QFETCH(Draw, filled);
        QFETCH(QPoint, shift);
        // Whole canvases are compared, so a pixel outside the shape fails as surely as one missing
        // from it.
        QCOMPARE(drawn(filled, shift), drawn(pen, shift));
    }

    void onlyWholePixels_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<Draw>("setUp");
        QTest::addColumn<bool>("whole");
        const auto row = [](const char* name, qreal ratio, const Draw& setUp, bool whole) {
            QTest::newRow(name) << ratio << setUp << whole;
        };
        row(
            "plain", 1, [](QPainter&) {}, true);
        // A move by whole pixels keeps each logical pixel on exactly one device pixel, so it still
        // counts as whole.
        row(
            "shifted by whole pixels", 1, [](QPainter& p) { p.translate(3, -2); }, true);
        row(
            "shifted by half a pixel", 1, [](QPainter& p) { p.translate(0.5, 0); }, false);
        row(
            "scaled", 1, [](QPainter& p) { p.scale(2, 2); }, false);
        // A quarter turn would also map pixels onto pixels, yet the expected answer is no.
        row(
            "rotated", 1, [](QPainter& p) { p.rotate(90); }, false);
        row(
            "antialiased", 1, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }, false);
        row(
            "half opaque", 1, [](QPainter& p) { p.setOpacity(0.5); }, false);
        row(
            "another composition", 1,
            [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Xor); }, false);
        // The painter has no scale of its own here, but one logical pixel covers 2 x 2 device
        // pixels.
        row(
            "pixel ratio 2", 2, [](QPainter&) {}, false);
        row(
            "pixel ratio 1.5", 1.5, [](QPainter&) {}, false);
    }
    void onlyWholePixels()
    {
        QFETCH(qreal, ratio);
        QFETCH(Draw, setUp);
        QFETCH(bool, whole);
        QImage canvas(10, 10, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter begins on the canvas, because the painter takes up the ratio at
        // that point.
        canvas.setDevicePixelRatio(ratio);
        QPainter painter(&canvas);
        setUp(painter);
        QCOMPARE(forms::drawsWholePixels(painter), whole);
    }

    void notOnARecording()
    {
        // Drawings that are recorded, printed or exported keep their lines.
        QPicture recording;
        // A recording has no pixels yet and may be replayed at another scale.
        QPainter painter(&recording);
        QVERIFY(!forms::drawsWholePixels(painter));
    }

    // The picture's border holds the ring a pen draws, at every pixel ratio, beside the picture,
    // and goes when it is turned off.
    void imageBorder_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 1.5") << 1.5;
        QTest::newRow("ratio 2") << 2.0;
    }
    void imageBorder()
    {
        QFETCH(qreal, ratio);
        forms::ImageControl control;
        // Stretching makes the 8 x 6 picture fill the control, so its colour can be looked for
        // right beside the ring.
        control.setStretch(true);
        QImage pixels(8, 6, QImage::Format_RGB32);
        pixels.fill(Qt::darkGreen);
        control.setPicture(forms::Picture::fromImage(pixels));
        control.place(0, 0, 31, 17);
        const auto rendered = [&] {
            // The size is rounded to whole device pixels: at ratio 1.5, 31 x 17 becomes 47 x 26.
            QImage canvas(control.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(ratio);
            canvas.fill(Qt::white);
            control.render(&canvas);
            return canvas;
        };
        control.setBorder(true);
        const QImage withBorder = rendered();
        // The pen draws its ring over a copy of the rendered control. If the border already has
        // those very pixels, nothing changes and the two images stay equal.
        QImage penOver = withBorder;
        {
            QPainter painter(&penOver);
            painter.setPen(control.palette().color(QPalette::WindowText));
            painter.drawRect(control.rect().adjusted(0, 0, -1, -1));
        }
        QCOMPARE(withBorder, penOver);
        // The picture reaches the ring and is not painted over.
        const int inside = qCeil(ratio);
        // pixel() counts device pixels. At ratio 1.5 the ring can reach into the second one, so
        // the first looked at is (2, 2).
        QCOMPARE(withBorder.pixel(inside, inside), QColor(Qt::darkGreen).rgb());
        control.setBorder(false);
        QVERIFY(rendered() != withBorder);
    }
};

QTEST_MAIN(PixelLinesTest)
#include "tst_pixel_lines.moc"
