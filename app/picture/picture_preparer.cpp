// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/picture_preparer.h"

#include "app/forms/error.h"

#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace forms {

int PicturePreparer::defaultWorkers()
{
    // More and held keys would prepare as many neighbours at once, drawing fewer of the
    // pictures they pass (the full-screen show has its own: showWorkers).
    return std::clamp(QThread::idealThreadCount() - 1, 2, 6);
}

int PicturePreparer::showWorkers()
{
    return std::max(2, QThread::idealThreadCount() - 1);
}

void PicturePreparer::setWorkers(int workers)
{
    pool_.setMaxThreadCount(std::max(1, workers));
}

PicturePreparer::PicturePreparer(qint64 budgetBytes, int workers, MemoryBudget memory)
    : budget_(budgetBytes)
    , memory_(std::move(memory))
{
    setWorkers(workers);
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
    startDecode(path, drawBound, {});
}

void PicturePreparer::prepare(const QStringList& paths, QSize drawBound, const DrawnSize& drawnSize)
{
    for (const QString& path : paths)
        startDecode(path, drawBound, drawnSize);
    // Each went to the front as it was started; the first asked for goes first.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        if (const auto found = find(*path, drawBound); found != entries_.end())
            entries_.splice(entries_.begin(), entries_, found);
    }
    trim();
}

int PicturePreparer::aheadWithin(QSize drawBound) const
{
    qint64 each = qint64(drawBound.width()) * drawBound.height() * 4;
    for (const Entry& e : entries_) {
        if (e.bound == drawBound && e.result.isFinished() && !e.result.isCanceled()
            && e.result.result().picture)
            each = std::max(each, e.result.result().picture->memoryBytes());
    }
    if (each <= 0)
        return workers();
    // More than the workers: a slide decoded before the one to be shown ahead of it waits its
    // turn while its worker goes on with the next.
    return int(std::clamp(budget_ / each, qint64(1), qint64(2 * workers())));
}

void PicturePreparer::startDecode(const QString& path, QSize drawBound, const DrawnSize& drawnSize)
{
    if (const auto found = find(path, drawBound); found != entries_.end()) {
        if (!found->result.isCanceled()) {
            entries_.splice(entries_.begin(), entries_, found);
            return;
        }
        entries_.erase(found);
    }
    auto begun = std::make_shared<std::atomic_bool>(false);
    const LoadTerms ahead { memory_, MemoryBudget::For::Ahead, true, drawnSize };
    auto result = QtConcurrent::run(&pool_, [path, drawBound, begun, ahead] {
        begun->store(true);
        Result r = decode(path, drawBound, ahead);
        if (r.failure)
            return Result {}; // not kept: the click loads the file itself and reports it
        return r;
    });
    entries_.push_front({ path, drawBound, std::move(result), std::move(begun) });
}

PicturePreparer::Result PicturePreparer::decode(
    const QString& path, QSize bound, const LoadTerms& terms)
{
    // The stamp before and after the decode: a file that changed meanwhile may have given a
    // mix of both contents, so such a picture is not kept.
    Result r;
    const auto before = FileStamp::of(path);
    try {
        // Decoded at the nearest DCT scale, then kept no larger than drawing within the bound
        // needs: a 6000x4000 photo for a 1920x1080 screen holds 1920x1280, not 3000x2000; with
        // a drawn size, the 1620x1080 of its drawing.
        r.picture = Picture::load(path, bound, terms);
        // Scaled to its drawing here rather than on the user-interface thread as it is shown
        // (a picture decoded at that size already is kept as it is).
        if (const QSize drawn = terms.drawnSize ? terms.drawnSize(r.picture->size()) : QSize();
            !drawn.isEmpty())
            r.picture = r.picture->drawnAt(drawn);
    } catch (const Error&) {
        r.failure = std::current_exception();
    }
    if (before && FileStamp::of(path) == before)
        r.stamp = before;
    return r;
}

Picture PicturePreparer::load(const QString& path, QSize drawBound)
{
    if (const auto found = find(path, drawBound);
        found != entries_.end() && found->result.isFinished() && !found->result.isCanceled()) {
        const Result r = found->result.result();
        if (r.failure && r.stamp && FileStamp::of(path) == r.stamp) {
            entries_.erase(found);
            std::rethrow_exception(r.failure); // failed just now on the same file: not again
        }
    }
    if (std::optional<Picture> prepared = take(path, drawBound))
        return *std::move(prepared);
    trim();
    Result r = decode(path, drawBound, { memory_, MemoryBudget::For::Show, true });
    if (r.failure)
        std::rethrow_exception(r.failure);
    Picture picture = *r.picture;
    if (r.stamp) {
        if (const auto stale = find(path, drawBound); stale != entries_.end())
            entries_.erase(stale);
        entries_.push_front({ path, drawBound, QtFuture::makeReadyFuture(std::move(r)), {} });
    }
    return picture;
}

QFuture<void> PicturePreparer::decoding(
    const QString& path, QSize drawBound, const DrawnSize& drawnSize)
{
    if (const auto found = find(path, drawBound); found != entries_.end()) {
        const QFuture<Result>& result = found->result;
        const bool waits = found->begun && !found->begun->load();
        const bool failed = !result.isCanceled() && result.isFinished() && !result.result().picture;
        if (!result.isCanceled() && !waits && !failed)
            return QFuture<void>(result);
        // Still waiting for a worker behind the neighbours, or failed there (a failure is not
        // kept): decoded afresh, at once.
        found->result.cancel();
        entries_.erase(found);
    }
    trim();
    // Not on the workers, which may all be busy with neighbours; not dropped as pending.
    const LoadTerms show { memory_, MemoryBudget::For::Show, true, drawnSize };
    auto result
        = QtConcurrent::run([path, drawBound, show] { return decode(path, drawBound, show); });
    entries_.push_front({ path, drawBound, result, {} });
    return QFuture<void>(result);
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
