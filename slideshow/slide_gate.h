#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

namespace forms {
class PicturePreparer;
}

// Holds a slideshow's tick back while the slide it is to show is still being decoded ahead on
// a worker, without blocking the window: the tick runs as soon as the slide is ready, and a
// click in the meantime is handled at once. A slide that is ready, or was never asked for,
// lets the tick through straight away.
class SlideGate : public QObject
{
public:
    SlideGate(forms::PicturePreparer& preparer, QObject* parent);

    // Runs `tick` now, or once `path` prepared for `bound` has been decoded. Ticks that come
    // while one waits are dropped: ticks never overlap, and a slow slide delays the next.
    void pass(const QString& path, QSize bound, std::function<void()> tick);

    // Forgets the tick that waits (its show started again).
    void drop();

    bool waiting() const { return waiting_; }

private:
    forms::PicturePreparer& preparer_;
    int generation_ = 0;
    bool waiting_ = false;
};
