// SPDX-License-Identifier: GPL-2.0-or-later
// Opening the full-screen single view of the picture in the pane.
#include "app/Form1.h"

#include "app/fit.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/picture_box.h"
#include "app/forms/screen.h"
#include "app/forms/services.h"
#include "browse/Form8.h"

// Shows the pane's picture alone on the whole screen, for a double click in the file list or for
// the full-screen command. The window is kept in form8_, created when that is empty and filled
// afresh at each call. The picture is loaded while hidden, then fitted, centred and shown.
void Form1::wireFullScreen()
{
    wire(fullscreen1, &Form1::fullscreen1_Click);
    File1->onDblClick = [this] { File1_DblClick(); };
}

void Form1::File1_DblClick()
{
    if (!form8_)
        form8_ = new Form8; // deletes itself when closed
    Form8& view = *form8_;
    const QSize screen = forms::services().screen().sizeInTwips();
    const QSize pixels = screen / forms::twipsPerPixel;
    view.setGeometry(QRect(QPoint(0, 0), pixels));
    view.Picture1->setGeometry(QRect(QPoint(0, 0), pixels));
    view.setWindowState(view.windowState() | Qt::WindowFullScreen);
    view.show();
    view.raise();
    view.activateWindow();

    view.Image1->hide();
    view.Image1->setStretch(false);
    view.Image1->setPicture(Image1->picture()); // the full picture, not its fitted display
    // With stretch off, width and height are the picture's own size, which the fit starts from.
    const FittedSize fit = screenFit(view.Image1->width(), view.Image1->height(),
        static_cast<float>(view.Picture1->innerWidth()),
        static_cast<float>(view.Picture1->innerHeight()));
    view.Image1->setWidth(fit.width);
    view.Image1->setHeight(fit.height);
    if (fit.stretch)
        view.Image1->setStretch(true);
    // At 15 twips a pixel, a thirtieth of the twips is half the screen in pixels: 28800 gives 960,
    // so a picture 800 wide starts at 560.
    view.Image1->setLeft(static_cast<float>(screen.width()) / 30 - view.Image1->width() / 2);
    view.Image1->setTop(static_cast<float>(screen.height()) / 30 - view.Image1->height() / 2);
    view.Image1->show();
}

void Form1::fullscreen1_Click()
{
    File1_DblClick();
}

Form8* Form1::form8() const
{
    return form8_;
}
