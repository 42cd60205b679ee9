// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench slideshow FOLDER [--window] [--interval MS]`: the real slideshow of the folder
// at the given interval (1 ms, the optimised speed, unless told), full screen on a 1920x1080
// screen or, with --window, in the main window's pane in "Auto-Fit Size". Prints the slides
// drawn, pictures per second from the start to the last slide drawn, the same against
// libjpeg-turbo's djpeg decoding the folder's JPEG files one after the other at the scale the
// show needs (1/2 full screen, 1/8 in the pane), the floor of decoding them in parallel
// (tjbench at that scale on as many processes at once as the show decodes slides), and the
// peak memory.
#include "app/Form1.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/timer.h"
#include "app/paths.h"
#include "app/picture/picture_preparer.h"
#include "bench/measure.h"
#include "slideshow/Form6.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTextStream>

namespace {

// Calls `onPaint` as a widget is about to be painted.
class SlidePaintWatch : public QObject
{
public:
    explicit SlidePaintWatch(std::function<void()> onPaint)
        : onPaint_(std::move(onPaint))
    { }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            onPaint_();
        return false;
    }

private:
    std::function<void()> onPaint_;
};

// The time djpeg takes to decode the files one after the other, in milliseconds.
double sequentialDjpegMs(const QStringList& files, const QString& scale)
{
    QElapsedTimer clock;
    clock.start();
    for (const QString& file : files) {
        QProcess djpeg;
        djpeg.setStandardOutputFile(QProcess::nullDevice());
        djpeg.start("djpeg", { "-scale", scale, "-outfile", "/dev/null", file });
        if (!djpeg.waitForFinished(60000) || djpeg.exitCode() != 0)
            return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int benchSlideshow(const QStringList& args)
{
    QString folder;
    bool inWindow = false;
    int interval = 1;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--window")
            inWindow = true;
        else if (args[i] == "--interval" && i + 1 < args.size())
            interval = args[++i].toInt();
        else if (folder.isEmpty())
            folder = args[i];
        else
            folder.clear(), i = int(args.size());
    }
    if (folder.isEmpty() || interval < 1 || interval > 65535) {
        QTextStream(stderr) << "usage: lumora-bench slideshow FOLDER [--window] [--interval MS]\n";
        return 2;
    }
    const QSize screen(1920, 1080);
    useBenchServices(screen);
    QDir::setCurrent(folder);
    Form1 window;
    window.show();
    window.Label11->setText(QString::number(interval));

    // The slide each paint drew, told by the label the tick fills with the file's name.
    QElapsedTimer clock;
    QStringList drawn;
    qint64 lastDrawnAt = 0;
    QPointer<Form6> show;
    const auto slideOnScreen = [&]() -> QString {
        if (inWindow)
            return window.Image1->picture().sameAs(window.Picture1()) ? QString()
                                                                      : window.Label13->text();
        return show && show->Image1->visible() ? show->Label4->text() : QString();
    };
    SlidePaintWatch watch([&] {
        const QString slide = slideOnScreen();
        if (slide.isEmpty() || (!drawn.isEmpty() && drawn.last() == slide))
            return;
        drawn << slide;
        lastDrawnAt = clock.elapsed();
    });

    clock.start();
    if (inWindow) {
        window.Image1->installEventFilter(&watch);
        window.viewmenu_Click();
    } else {
        window.FullScreen_Click();
        show = window.form6();

        show->Image1->installEventFilter(&watch);
    }
    // The slides decoded at once: one a worker, as many as are read ahead.
    const forms::PicturePreparer& preparer = window.preparer();
    const int decodesAtOnce = inWindow ? preparer.workers()
                                       : std::min(preparer.workers(), preparer.aheadWithin(screen));
    const int slides = window.SlideCount;
    forms::Timer& timer = inWindow ? *window.Timer1 : *window.Timer2;
    while (timer.enabled() && timer.interval() > 0 && clock.elapsed() < 600'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = static_cast<double>(lastDrawnAt) / 1000.0;
    const double rate = seconds > 0 ? drawn.size() / seconds : 0;
    const double memory = peakMemoryMb();

    QStringList jpegs;
    for (int i = 0; i < window.File2->count(); ++i) {
        const QString name = window.File2->entry(i);
        if (name.endsWith(".jpg", Qt::CaseInsensitive))
            jpegs << joinPath(window.File2->path(), name);
    }
    const QString scale = inWindow ? "1/8" : "1/2";
    const double djpegMs = sequentialDjpegMs(jpegs, scale);
    const double djpegRate = djpegMs > 0 ? jpegs.size() / (djpegMs / 1000.0) : -1;
    const double floorRate = parallelTjbenchRate(jpegs, scale, decodesAtOnce);

    QTextStream(stdout) << "folder\t" << folder << "\nshow\t"
                        << (inWindow ? "window mode, Auto-Fit Size" : "full screen 1920x1080")
                        << "\ninterval ms\t" << interval << "\nslides\t" << slides
                        << "\nslides decoded at once\t" << decodesAtOnce << "\nslides drawn\t"
                        << drawn.size() << "\nstart to last slide drawn s\t" << seconds
                        << "\npictures per second\t" << rate << "\ndjpeg -scale " << scale
                        << " one after the other, pictures per second\t" << djpegRate
                        << "\nratio to djpeg\t" << (djpegRate > 0 ? rate / djpegRate : -1)
                        << "\ntjbench -scale " << scale << " on " << decodesAtOnce
                        << " processes at once (as many as the show decodes at once), pictures "
                           "per second\t"
                        << floorRate << "\nratio to the parallel floor\t"
                        << (floorRate > 0 ? rate / floorRate : -1) << "\npeak memory MB\t" << memory
                        << "\n";
    return drawn.size() == slides ? 0 : 1;
}
