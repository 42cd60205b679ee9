// SPDX-License-Identifier: GPL-2.0-or-later
// Fitting the picture into the pane: the scroll fit and the auto-fit.
#include "app/Form1.h"

#include "app/fit.h"
#include "app/forms/image_control.h"
#include "app/forms/picture_box.h"

#include <QScrollBar>
#include <QtMath>

QSize Form1::inDevicePixels(QSize logical) const
{
    if (logical.isEmpty())
        return logical;
    const qreal ratio = devicePixelRatioF();
    return QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio));
}

void Form1::Form_Resize()
{
    const auto innerWidth = static_cast<float>(Picture5->innerWidth());
    const auto innerHeight = static_cast<float>(Picture5->innerHeight());
    // The vertical bar's maximum serves both directions.
    ScrollStepX = scrollStep(Image1->width(), innerWidth, VScroll1->maximum());
    HScroll1->setVisible(ScrollStepX != 0);
    Image1->show();
    ScrollStepY = scrollStep(Image1->height(), innerHeight, VScroll1->maximum());
    VScroll1->setVisible(ScrollStepY != 0);
    Image1->show();
    // Back to the top-left corner; each bar whose value changes moves the picture.
    VScroll1->setValue(0);
    HScroll1->setValue(0);
}

void Form1::Form_Resize2()
{
    Image1->setStretch(false);
    const FittedSize fit = autoFit(Image1->width(), Image1->height(),
        static_cast<float>(Picture5->innerWidth()), static_cast<float>(Picture5->innerHeight()));
    Image1->setWidth(fit.width);
    Image1->setHeight(fit.height);
    if (fit.stretch)
        Image1->setStretch(true);
    Form_Resize();
}
