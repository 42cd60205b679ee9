// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/app_style.h"

#include "app/forms/drawn_icon.h"

#include <QApplication>
#include <QProxyStyle>

namespace {

// The menu bar makes its overflow button at once, with the style's arrow icon; the style reads
// that icon from image files, and the first such read loads and asks every image plugin, which
// took a tenth of the start. The arrow is drawn here instead.
class ProgramStyle : public QProxyStyle
{
public:
    QIcon standardIcon(
        StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon != SP_ToolBarHorizontalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        return forms::drawnIcon(8, [](QPainter& painter) {
            painter.setPen(QPen(QApplication::palette().buttonText().color(), 1.2));
            for (const double x : { 1.5, 4.5 })
                painter.drawPolyline(QPolygonF({ { x, 1.5 }, { x + 2.5, 4 }, { x, 6.5 } }));
        });
    }
};

} // namespace

void useProgramStyle()
{
    QApplication::setStyle(new ProgramStyle); // the application owns its style
}
