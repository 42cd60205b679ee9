// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class Form1;

namespace forms {
class ImageControl;
class PictureBox;
} // namespace forms

// The full-screen slideshow's window: borderless, black, over the whole screen, with the
// picture on show and up to three green information labels along its top edge. A click on
// the picture or the background, Esc, the platform's close keys and a close request of the
// window manager pause the show and open the option window; the labels and other keys do
// nothing.
class Form6 : public QWidget
{
    Q_OBJECT
public:
    explicit Form6(Form1& owner);

    void Image1_Click();
    void Picture1_Click();

    forms::PictureBox* Picture1 = nullptr; // drawing area filling the window
    forms::ImageControl* Image1 = nullptr; // the picture on show
    QLabel* Label1 = nullptr; // location: the full path of the picture
    QLabel* Label2 = nullptr; // picture size in pixels
    QLabel* Label3 = nullptr; // file size
    QLabel* Label4 = nullptr; // hidden: the bare file name of the picture

    // Runs when the window is closed by other means than the show's own steps.
    std::function<void()> onClosedFromOutside;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Form1& owner_;
};
