#include "slideshow/slide_gate.h"

#include "app/forms/event_guard.h"
#include "app/picture/picture_preparer.h"

SlideGate::SlideGate(forms::PicturePreparer& preparer, QObject* parent)
    : QObject(parent)
    , preparer_(preparer)
{ }

void SlideGate::pass(const QString& path, QSize bound, std::function<void()> tick)
{
    if (waiting_)
        return;
    if (path.isEmpty())
        return tick();
    const int generation = generation_;
    waiting_ = preparer_.whenPrepared(path, bound, this, [this, generation, tick] {
        if (generation != generation_)
            return;
        waiting_ = false;
        forms::runEvent(tick);
    });
    if (!waiting_)
        tick();
}

void SlideGate::drop()
{
    ++generation_;
    waiting_ = false;
}
