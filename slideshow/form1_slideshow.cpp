// SPDX-License-Identifier: GPL-2.0-or-later
// What both slideshows share: their wiring, the ticks that wait for their slide, and the
// slides prepared ahead on the workers.
#include "app/Form1.h"

#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/timer.h"
#include "app/paths.h"
#include "app/picture/picture_preparer.h"
#include "slideshow/Form6.h"
#include "slideshow/playlist.h"
#include "slideshow/slide_gate.h"

#include <QAction>

void Form1::wireSlideshow()
{
    wire(fullscreen, &Form1::FullScreen_Click);
    wire(viewmenu, &Form1::viewmenu_Click);
    wire(pause1, &Form1::pause1_Click);
    wire(play1, &Form1::play1_Click);
    wire(stop1, &Form1::stop1_Click);
    wire(Fastest1, &Form1::Fastest1_Click);
    wire(Fast1, &Form1::Fast1_Click);
    wire(Medium1, &Form1::Medium1_Click);
    wire(Slow1, &Form1::Slow1_Click);
    wire(Slowest1, &Form1::Slowest1_Click);

    fullScreenGate_ = new SlideGate(*preparer_, this);
    windowGate_ = new SlideGate(*preparer_, this);
    Timer2->onTimer = [this] {
        runSlideTick(*Timer2, *fullScreenGate_, fullScreenBound(), [this] {
            Timer2_Timer();
            return form6_ ? form6_->Image1 : nullptr;
        });
    };
    Timer1->onTimer = [this] {
        runSlideTick(*Timer1, *windowGate_, paneDrawBound(), [this] {
            Timer1_Timer();
            return Image1;
        });
    };
}

void Form1::runSlideTick(forms::Timer& timer, SlideGate& gate, QSize bound,
    const std::function<forms::ImageControl*()>& tick)
{
    const QStringList next
        = SlidePos <= SlideCount ? markedEntries(*File2, SlidePos, 1) : QStringList();
    const QString path
        = next.isEmpty() || bound.isEmpty() ? QString() : joinPath(File2->path(), next.front());
    gate.pass(path, bound, [this, &timer, &gate, path, bound, tick] {
        if (!timer.enabled() || timer.interval() == 0)
            return; // paused or ended while the slide was being decoded
        // A tick after the marks were cleared (the folder changed) shows nothing new.
        const bool showing
            = SlidePos <= SlideCount && !markedEntries(*File2, SlidePos, 1).isEmpty();
        forms::ImageControl* image = tick();
        // The slide on screen before the next one replaces it.
        if (image && showing)
            gate.awaitDrawing(image);
        // The picture on show holds its own pixels; the show will not ask for them again.
        if (!path.isEmpty())
            preparer_->forget(path, bound);
        prepareSlides(bound, &timer == Timer2 ? fullScreenDrawnSize() : nullptr);
    });
}

void Form1::prepareSlides(QSize bound, const std::function<QSize(QSize)>& drawnSize)
{
    // At actual size a slide is decoded whole: too large to hold ahead.
    if (bound.isEmpty())
        return;
    // As many slides ahead as the preparer's budget holds, and workers decode at once: a
    // prepared slide holds only its shrunk copy (about 7 MB full screen, drawn at 1620 x 1080).
    QStringList paths;
    for (const QString& name : markedEntries(*File2, SlidePos, preparer_->aheadWithin(bound)))
        paths << joinPath(File2->path(), name);
    preparer_->prepare(paths, bound, drawnSize);
}
