// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench browse FOLDER [PRESSES] [--actual]`: the real main window (in "Actual Size" with
// --actual, else as it starts) shows the folder's first entry,
// then a person holds the Down arrow: presses 40 ms apart, sent from another thread so that
// they queue up while the window is busy, as a keyboard's do. Prints the pictures drawn, the
// time from the last press to the last entry drawn, the median time of a click on a prepared
// neighbour and the peak memory.
#include "app/Form1.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "bench/measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QTextStream>
#include <chrono>
#include <thread>

namespace {

// Calls `onPaint` each time a widget has been painted.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget* widget, std::function<void()> onPaint)
        : onPaint_(std::move(onPaint))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, onPaint_, Qt::QueuedConnection); // after the paint
        return false;
    }

private:
    std::function<void()> onPaint_;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int benchBrowse(const QStringList& args)
{
    QStringList rest = args;
    const bool actualSize = rest.removeAll("--actual") > 0;
    if (rest.isEmpty()) {
        QTextStream(stderr) << "usage: lumora-bench browse FOLDER [PRESSES] [--actual]\n";
        return 2;
    }
    useBenchServices({ 1920, 1080 });
    QDir::setCurrent(rest[0]);
    Form1 window;
    window.show();
    if (actualSize)
        window.Act1_Click();
    forms::FileListBox* list = window.File1;
    const int presses = rest.size() > 1 ? rest[1].toInt() : list->count() - 1;
    if (presses < 1 || presses >= list->count()) {
        QTextStream(stderr) << "the folder needs more than " << presses << " files\n";
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    QSet<QString> drawn;
    qint64 lastDrawnAt = -1;
    const QString lastPath = QDir(rest[0]).absoluteFilePath(list->entry(presses));
    const PaintWatch watch(window.Image1, [&] {
        const QString shown = window.Label3->text();
        if (shown.isEmpty() || drawn.contains(shown))
            return;
        drawn.insert(shown);
        if (shown == lastPath)
            lastDrawnAt = clock.elapsed();
    });
    std::vector<double> clickTimes;
    const auto click = list->onClick;
    list->onClick = [&] {
        QElapsedTimer timer;
        timer.start();
        click();
        clickTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    };

    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    window.File1_Click();
    // The neighbours of the first picture are prepared while a person would look at it.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    drawn.clear();
    clickTimes.clear();

    qint64 lastPressAt = 0;
    QInputDevice::primaryKeyboard(); // made here: a key event made in the thread would make it
    std::thread keyboard([&] {
        for (int i = 0; i < presses; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            if (i == presses - 1)
                lastPressAt = clock.elapsed();
            QCoreApplication::postEvent(
                list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        }
    });
    while (lastDrawnAt < 0 && clock.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    keyboard.join();

    QTextStream out(stdout);
    out << "folder\t" << rest[0] << "\npresses\t" << presses << "\npictures drawn\t" << drawn.size()
        << "\nlast press to last entry drawn ms\t" << (lastDrawnAt - lastPressAt)
        << "\nclicks run\t" << clickTimes.size() << "\nmedian click ms\t" << median(clickTimes)
        << "\npeak memory MB\t" << peakMemoryMb() << "\n";
    return 0;
}
