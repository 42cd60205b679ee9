// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>

namespace forms {
class ImageControl;
class PictureBox;
} // namespace forms

// The full-screen single view: a borderless black window over the whole screen showing one
// picture, shrunk into the screen and centred. A click anywhere, Esc or the platform's close
// keys close it.
class Form8 : public QWidget
{
    Q_OBJECT
public:
    Form8();

    void Image1_Click();
    void Picture1_Click();

    forms::PictureBox* Picture1 = nullptr; // drawing area filling the window
    forms::ImageControl* Image1 = nullptr; // the picture

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
