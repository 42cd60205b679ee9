// SPDX-License-Identifier: GPL-2.0-or-later
// The full-screen slideshow: its start, its tick, the fit into the screen and its end.
#include "app/Form1.h"

#include "app/fit.h"
#include "app/forms/busy_wait.h"
#include "app/forms/conversions.h"
#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/files.h"
#include "app/forms/image_control.h"
#include "app/forms/picture_box.h"
#include "app/forms/screen.h"
#include "app/forms/services.h"
#include "app/forms/timer.h"
#include "app/info_text.h"
#include "app/paths.h"
#include "app/picture/picture_preparer.h"
#include "app/settings/Registry.h"
#include "slideshow/Form6.h"
#include "slideshow/Form7.h"
#include "slideshow/playlist.h"
#include "slideshow/slide_gate.h"
#include "slideshow/speed.h"

#include <QLabel>
#include <QScrollBar>

namespace {

bool settingIsOn(const char* name)
{
    return Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, name) == "1";
}

QSize screenTwips()
{
    return forms::services().screen().sizeInTwips();
}

} // namespace

void Form1::FullScreen_Click()
{
    Dir1_Change();
    HScroll1->hide();
    VScroll1->hide();
    Form6& show = loadForm6();
    show.Label1->setVisible(settingIsOn("Locate"));
    show.Label3->setVisible(settingIsOn("FileSize"));
    show.Label2->setVisible(settingIsOn("ImageSize"));
    const QRect screen(QPoint(0, 0), screenTwips() / forms::twipsPerPixel);
    show.setGeometry(screen);
    show.Picture1->setGeometry(screen);
    show.setWindowState(show.windowState() | Qt::WindowFullScreen);
    show.show();
    show.raise();
    show.activateWindow();
    Timer2->setEnabled(true);
    SlideCount = markAll(*File2);
    SlidePos = 1;
    Timer2->setInterval(heldInterval(Label11->text()));
    // The first slides are decoded during the first interval, on every core but one: nothing
    // else is browsed meanwhile.
    fullScreenGate_->drop();
    preparer_->setWorkers(forms::PicturePreparer::showWorkers());
    prepareSlides(fullScreenBound(), fullScreenDrawnSize());
}

void Form1::Timer2_Timer()
{
    if (SlideCount == 0 || SlidePos > SlideCount) {
        endFullScreenShow(false);
        return;
    }
    const QStringList entry = markedEntries(*File2, SlidePos, 1);
    if (!entry.isEmpty() && form6_) {
        Form6& show = *form6_;
        const QString& name = entry.front();
        const QString p = joinPath(File2->path(), name);
        // A slide not decoded ahead is decoded before the tick changes the show, which is
        // drawn meanwhile.
        forms::waitBusy(preparer_->decoding(p, fullScreenBound(), fullScreenDrawnSize()));
        // Prepared once, at the fitted size: never the last slide at its natural size when
        // stretching goes off.
        const forms::ImageControl::Hold once(*show.Image1);
        // The tick's trap: a step that fails puts the error banner in the picture's place, and
        // the tick goes on with the next step.
        const auto trap = [&show, this](const auto& step) {
            try {
                step();
            } catch (const forms::Error&) {
                show.Image1->setPicture(Picture4());
            }
        };
        show.Image1->setStretch(false);
        show.Image1->hide();
        trap([&] { show.Image1->setPicture(preparer_->load(p, fullScreenBound())); });
        show.Label2->setText(pixelSizeText(show.Image1->width(), show.Image1->height()));
        Form_Resize3();
        const QSizeF half = QSizeF(screenTwips()) / 30;
        show.Image1->setLeft(static_cast<float>(half.width()) - show.Image1->width() / 2);
        show.Image1->setTop(static_cast<float>(half.height()) - show.Image1->height() / 2);
        show.Image1->show();
        QString size = QStringLiteral("0KB"); // when the file's length cannot be read
        trap([&] { size = sizeText(forms::fileLength(p)); });
        show.Label3->setText(size);
        show.Label1->setText(p);
        show.Label4->setText(name);
    }
    ++SlidePos;
}

void Form1::Form_Resize3()
{
    forms::ImageControl& image = *form6_->Image1;
    image.setStretch(false);
    const FittedSize fit = screenFit(image.width(), image.height(),
        static_cast<float>(form6_->Picture1->innerWidth()),
        static_cast<float>(form6_->Picture1->innerHeight()));
    image.setWidth(fit.width);
    image.setHeight(fit.height);
    if (fit.stretch)
        image.setStretch(true);
}

std::function<QSize(QSize)> Form1::fullScreenDrawnSize() const
{
    if (!form6_)
        return nullptr;
    const auto screenWidth = static_cast<float>(form6_->Picture1->innerWidth());
    const auto screenHeight = static_cast<float>(form6_->Picture1->innerHeight());
    const qreal ratio = form6_->Image1->devicePixelRatioF();
    return [screenWidth, screenHeight, ratio](QSize natural) {
        const FittedSize fit = screenFit(static_cast<float>(natural.width()),
            static_cast<float>(natural.height()), screenWidth, screenHeight);
        return fit.stretch ? forms::ImageControl::stretchedPixels(fit.width, fit.height, ratio)
                           : QSize();
    };
}

void Form1::endFullScreenShow(bool closedFromOutside)
{
    if (closedFromOutside) {
        form6_ = nullptr;
        unloadForm7();
    } else {
        unloadForm6();
    }
    Timer2->setEnabled(false);
    Timer2->setInterval(0);
    preparer_->setWorkers(forms::PicturePreparer::defaultWorkers());
    Dir1_Change();
    Image1->setPicture(Picture3());
}

Form6& Form1::loadForm6()
{
    if (!form6_) {
        form6_ = new Form6(*this); // deletes itself when closed
        // Closed by other means than the show's own steps: the show ends there. (The window
        // manager's close request pauses instead, as a click does.)
        form6_->onClosedFromOutside = [this] { endFullScreenShow(true); };
    }
    return *form6_;
}

void Form1::unloadForm6()
{
    // The option window belongs to a paused show and goes with it.
    unloadForm7();
    if (Form6* show = form6_.release()) {
        show->onClosedFromOutside = nullptr;
        show->close();
    }
}

Form7& Form1::loadForm7()
{
    if (!form7_)
        form7_ = new Form7(*this);
    return *form7_;
}

void Form1::unloadForm7()
{
    if (Form7* option = form7_.release()) {
        option->hide();
        option->deleteLater();
    }
}

Form6* Form1::form6() const
{
    return form6_;
}

Form7* Form1::form7() const
{
    return form7_;
}

QSize Form1::fullScreenBound() const
{
    return inDevicePixels(screenTwips() / forms::twipsPerPixel);
}
