#include "app/picture/picture_preparer.h"

#include "app/forms/error.h"

#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace forms {

int PicturePreparer::defaultWorkers()
{
    return std::clamp(QThread::idealThreadCount() - 1, 2, 6);
}

PicturePreparer::PicturePreparer(qint64 budgetBytes, int workers)
    : budget_(budgetBytes)
{
    pool_.setMaxThreadCount(std::max(1, workers));
}

PicturePreparer::~PicturePreparer()
{
    cancelPending();
    pool_.waitForDone();
}

std::list<PicturePreparer::Entry>::iterator PicturePreparer::find(const QString& path, QSize bound)
{
    return std::find_if(entries_.begin(), entries_.end(),
        [&](const Entry& e) { return e.path == path && e.bound == bound; });
}

void PicturePreparer::prepare(const QString& path, QSize drawBound)
{
    trim();
    if (const auto found = find(path, drawBound); found != entries_.end()) {
        if (!found->result.isCanceled()) {
            entries_.splice(entries_.begin(), entries_, found);
            return;
        }
        entries_.erase(found);
    }
    auto begun = std::make_shared<std::atomic_bool>(false);
    auto result = QtConcurrent::run(&pool_, [path, drawBound, begun] {
        begun->store(true);
        try {
            return decode(path, drawBound);
        } catch (const Error&) {
            return Result {}; // not kept: the click loads the file itself and reports it
        }
    });
    entries_.push_front({ path, drawBound, std::move(result), std::move(begun) });
}

PicturePreparer::Result PicturePreparer::decode(const QString& path, QSize bound)
{
    // The stamp before and after the decode: a file that changed meanwhile may have given a
    // mix of both contents, so such a picture is not kept.
    Result r;
    const auto before = FileStamp::of(path);
    // Decoded at the nearest DCT scale, then kept no larger than drawing within the bound
    // needs: a 6000x4000 photo for a 1920x1080 screen holds 1920x1280, not 3000x2000.
    r.picture = Picture::load(path, bound).coveringOnly(bound);
    if (before && FileStamp::of(path) == before)
        r.stamp = before;
    return r;
}

Picture PicturePreparer::load(const QString& path, QSize drawBound)
{
    if (std::optional<Picture> prepared = take(path, drawBound))
        return *std::move(prepared);
    trim();
    Result r = decode(path, drawBound);
    Picture picture = *r.picture;
    if (r.stamp) {
        if (const auto stale = find(path, drawBound); stale != entries_.end())
            entries_.erase(stale);
        entries_.push_front({ path, drawBound, QtFuture::makeReadyFuture(std::move(r)), {} });
    }
    return picture;
}

std::optional<Picture> PicturePreparer::take(const QString& path, QSize drawBound)
{
    const auto found = find(path, drawBound);
    if (found == entries_.end() || found->result.isCanceled())
        return std::nullopt;
    const Result r = found->result.result(); // waits for a decode under way
    if (!r.picture || !r.stamp || FileStamp::of(path) != r.stamp) {
        entries_.erase(found);
        return std::nullopt;
    }
    entries_.splice(entries_.begin(), entries_, found);
    return r.picture;
}

bool PicturePreparer::whenPrepared(
    const QString& path, QSize drawBound, QObject* context, std::function<void()> done)
{
    const auto found = find(path, drawBound);
    if (found == entries_.end() || found->result.isFinished())
        return false;
    // A decode dropped before it started ends too, once a worker reaches it.
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            done();
        });
    watcher->setFuture(found->result);
    return true;
}

void PicturePreparer::forget(const QString& path, QSize drawBound)
{
    if (const auto found = find(path, drawBound);
        found != entries_.end() && found->result.isFinished())
        entries_.erase(found);
}

void PicturePreparer::cancelPending()
{
    // A decode under way runs to its end and is kept; one still waiting is dropped.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->begun || it->begun->load()) {
            ++it;
            continue;
        }
        it->result.cancel();
        it = entries_.erase(it);
    }
}

void PicturePreparer::waitForDone()
{
    for (Entry& e : entries_)
        e.result.waitForFinished();
}

qint64 PicturePreparer::bytesHeld() const
{
    qint64 total = 0;
    for (const Entry& e : entries_) {
        if (e.result.isFinished() && !e.result.isCanceled() && e.result.result().picture)
            total += e.result.result().picture->memoryBytes();
    }
    return total;
}

void PicturePreparer::trim()
{
    // The least recently used pictures go first; decodes under way are never dropped here.
    qint64 total = bytesHeld();
    for (auto it = entries_.end();
         (total > budget_ || entries_.size() > maxEntries) && it != entries_.begin();) {
        --it;
        if (!it->result.isFinished())
            continue;
        const auto& picture = it->result.result().picture;
        total -= picture ? picture->memoryBytes() : 0;
        it = entries_.erase(it);
    }
}

} // namespace forms
