// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QProxyStyle>

// The program's widget style: the platform's own, with the few icons that the main window's
// start would otherwise read from image files drawn instead, and the frames the window shows at
// start drawn in the same pixels for less work (see app_style.cpp).
class ProgramStyle : public QProxyStyle
{
public:
    // Over `base`, or over the platform's style when none is given; owns `base`.
    explicit ProgramStyle(QStyle* base = nullptr);

    QIcon standardIcon(
        StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override;

private:
    bool fusion_; // over the Fusion style, whose frames are filled here (see app_style.cpp)
};

void useProgramStyle();
