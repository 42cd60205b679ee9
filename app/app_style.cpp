// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/app_style.h"

#include "app/forms/drawn_icon.h"
#include "app/forms/pixel_lines.h"

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QStyleOption>

using forms::fillLine;
using forms::fillRing;

namespace {

// `a` and `b` mixed, `percentOfA` of each channel from `a`, as the Fusion style mixes its shades.
QColor mixedColour(const QColor& a, const QColor& b, int percentOfA)
{
    QColor mixed = a;
    mixed.setRed(a.red() * percentOfA / 100 + b.red() * (100 - percentOfA) / 100);
    mixed.setGreen(a.green() * percentOfA / 100 + b.green() * (100 - percentOfA) / 100);
    mixed.setBlue(a.blue() * percentOfA / 100 + b.blue() * (100 - percentOfA) / 100);
    return mixed;
}

// The Fusion style's outline colour, where the window is not drawn with a picture.
QColor fusionOutline(const QPalette& palette)
{
    return palette.window().color().darker(140);
}

// A panel `lines` pixels wide, sunken or raised: the top and left edges in `topLeft`, then the
// bottom and right ones in `bottomRight`, which covers the corners they share.
void fillShadedPanel(QPainter& painter, const QRect& area, int lines, const QColor& topLeft,
    const QColor& bottomRight)
{
    const int x = area.x();
    const int y = area.y();
    const int right = area.right();
    const int bottom = area.bottom();
    for (int i = 0; i < lines; ++i) {
        fillLine(painter, { x, y + i }, { right - 1 - i, y + i }, topLeft);
        fillLine(painter, { x + i, y + lines - i }, { x + i, bottom - 1 }, topLeft);
    }
    for (int i = 0; i < lines; ++i) {
        fillLine(painter, { x + i, bottom - i }, { right, bottom - i }, bottomRight);
        fillLine(painter, { right - i, y + i }, { right - i, bottom - lines }, bottomRight);
    }
}

// A box one pixel wide, sunken or raised: a ring in `outer` one pixel in from the bottom and
// right, and inside and beyond it the lines of `inner`.
void fillShadedBox(QPainter& painter, const QRect& area, const QColor& outer, const QColor& inner)
{
    const int x = area.x();
    const int y = area.y();
    const int right = area.right();
    const int bottom = area.bottom();
    fillRing(painter, area.adjusted(0, 0, -1, -1), outer);
    fillLine(painter, { x + 1, y + 1 }, { right - 2, y + 1 }, inner);
    fillLine(painter, { x + 1, y + 2 }, { x + 1, bottom - 2 }, inner);
    fillLine(painter, { x, bottom }, { right, bottom }, inner);
    fillLine(painter, { right, y }, { right, bottom - 1 }, inner);
}

// Whether a QFrame's sunken or raised box or panel can be filled: whole pixels, plain colours,
// room for every line.
bool fillsShadedFrame(const QPainter& painter, const QStyleOptionFrame& frame)
{
    const int room = 2 * frame.lineWidth + 2;
    return (frame.state & (QStyle::State_Sunken | QStyle::State_Raised))
        && frame.rect.width() > room && frame.rect.height() > room
        && frame.palette.dark().color().alpha() == 255
        && frame.palette.light().color().alpha() == 255 && forms::drawsWholePixels(painter);
}

// A drop-down's button panel wider than `narrowButton`: the same in every column between its
// rounded ends, so it is drawn that narrow and its middle column stretched to the width asked
// for.
constexpr int narrowButton = 16;

void drawStretchedButton(
    const QStyle& base, const QStyleOption& option, QPainter& painter, const QWidget* widget)
{
    const QRect area = option.rect;
    QStyleOptionButton button;
    if (const auto* given = qstyleoption_cast<const QStyleOptionButton*>(&option))
        button = *given;
    else
        button.QStyleOption::operator=(option);
    button.rect = QRect(0, 0, narrowButton, area.height());
    QImage narrow(button.rect.size(), QImage::Format_ARGB32_Premultiplied);
    narrow.fill(Qt::transparent);
    {
        QPainter narrowPainter(&narrow);
        base.drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &narrowPainter, widget);
    }
    constexpr int half = narrowButton / 2;
    const int height = area.height();
    painter.drawImage(
        QRect(area.left(), area.top(), half, height), narrow, QRect(0, 0, half, height));
    painter.drawImage(QRect(area.left() + half, area.top(), area.width() - narrowButton, height),
        narrow, QRect(half, 0, 1, height));
    painter.drawImage(QRect(area.right() + 1 - half, area.top(), half, height), narrow,
        QRect(half, 0, half, height));
}

bool isPlainColour(const QBrush& brush)
{
    return brush.style() == Qt::SolidPattern && brush.color().alpha() == 255;
}

} // namespace

ProgramStyle::ProgramStyle(QStyle* base)
    : QProxyStyle(base)
    , fusion_(baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0)
{ }

// The menu bar makes its overflow button at once, with the style's arrow icon; the style reads
// that icon from image files, and the first such read loads and asks every image plugin, which
// took a tenth of the start. The arrow is drawn here instead.
QIcon ProgramStyle::standardIcon(
    StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    return forms::drawnIcon(8, [](QPainter& painter) {
        painter.setPen(QPen(QApplication::palette().buttonText().color(), 1.2));
        for (const double x : { 1.5, 4.5 })
            painter.drawPolyline(QPolygonF({ { x, 1.5 }, { x + 2.5, 4 }, { x, 6.5 } }));
    });
}

// The frames below are lines of whole pixels, which Fusion draws with a pen, pixel by pixel, and
// the drop-downs' panels are the same in every middle column: both are drawn here in Fusion's
// pixels for less work wherever whole pixels are drawn one to one (a pixel ratio of 1, plain
// colours). Elsewhere the base style draws them.

void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    // The frame of a list or a styled panel: a ring of the outline, lightened a little.
    if (fusion_ && element == PE_Frame && isPlainColour(option->palette.window())
        && !(widget && widget->inherits("QComboBoxPrivateContainer"))
        && forms::drawsWholePixels(*painter)) {
        fillRing(*painter, option->rect, fusionOutline(option->palette).lighter(108));
        return;
    }
    // A wide drop-down: its panel is three smoothed rounded rectangles, whose cost grows with
    // their width. Push buttons keep the base style's drawing: drawn through their own painter
    // their middle differs from a narrow one's by a level in places.
    if (fusion_ && element == PE_PanelButtonCommand && qobject_cast<const QComboBox*>(widget)
        && option->rect.width() > 2 * narrowButton && forms::drawsWholePixels(*painter)) {
        drawStretchedButton(*baseStyle(), *option, *painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ProgramStyle::drawControl(ControlElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    if (fusion_ && element == CE_ShapedFrame) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (frame && fillsShadedFrame(*painter, *frame)) {
            const bool sunken = frame->state & State_Sunken;
            const QColor dark = frame->palette.dark().color();
            const QColor light = frame->palette.light().color();
            if (frame->frameShape == QFrame::Panel) {
                fillShadedPanel(*painter, frame->rect, frame->lineWidth, sunken ? dark : light,
                    sunken ? light : dark);
                return;
            }
            if (frame->frameShape == QFrame::Box && frame->lineWidth == 1
                && frame->midLineWidth == 0) {
                fillShadedBox(*painter, frame->rect, sunken ? dark : light, sunken ? light : dark);
                return;
            }
        }
    }
    // The menu bar beside its items: the window's colour over a shadow line at the bottom.
    if (fusion_ && element == CE_MenuBarEmptyArea && isPlainColour(option->palette.window())
        && forms::drawsWholePixels(*painter)) {
        const QPalette& palette = option->palette;
        painter->fillRect(option->rect, palette.window());
        fillLine(*painter, option->rect.bottomLeft(), option->rect.bottomRight(),
            mixedColour(
                palette.window().color().darker(120), fusionOutline(palette).lighter(140), 60));
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
    QStyleHintReturn* returnData) const
{
    // The main windows have no docks or tool bars to slide: their central widget is placed at
    // once, not by an animation of no length.
    if (hint == SH_Widget_Animation_Duration && widget
        && qobject_cast<const QMainWindow*>(widget->parentWidget()))
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void useProgramStyle()
{
    QApplication::setStyle(new ProgramStyle); // the application owns its style
}
