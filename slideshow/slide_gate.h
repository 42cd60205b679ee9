// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace forms {
class PicturePreparer;
}

// Holds a slideshow's tick back until the slide it is to show has been decoded ahead on a
// worker, and the slide before it has been drawn, without blocking the window: a click in
// the meantime is handled at once. At the shortest interval the ticks so follow as fast as
// slides are ready, and none is replaced before it reached the screen.
class SlideGate : public QObject
{
public:
    SlideGate(forms::PicturePreparer& preparer, QObject* parent);

    // Runs `tick` now, or once `path` prepared for `bound` has been decoded. A tick that comes
    // while one waits, or before the last slide was drawn, is dropped: ticks never overlap,
    // and a slow slide delays the next.
    void pass(const QString& path, QSize bound, const std::function<void()>& tick);

    // The next tick waits until `image` has been drawn, while its window is on the screen.
    void awaitDrawing(QWidget* image);

    // Forgets the tick that waits and the drawing it waits for (its show started again).
    void drop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool undrawn() const;

    forms::PicturePreparer& preparer_;
    int generation_ = 0;
    bool waiting_ = false;
    QPointer<QWidget> undrawn_;
};
