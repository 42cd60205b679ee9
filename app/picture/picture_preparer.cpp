#include "app/picture/picture_preparer.h"

#include "app/forms/error.h"

#include <QtConcurrent/QtConcurrentRun>

namespace forms {

qint64 pictureBytes(const Picture& picture)
{
    return picture.memoryBytes();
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
    auto result = QtConcurrent::run(&pool_, [path, drawBound] {
        Result r;
        // The stamp before and after the decode: a file that changed meanwhile may have
        // given a mix of both contents, so nothing of it is kept.
        const auto before = FileStamp::of(path);
        if (!before)
            return r;
        try {
            Picture picture = Picture::load(path, drawBound);
            if (FileStamp::of(path) == before) {
                r.picture = std::move(picture);
                r.stamp = before;
            }
        } catch (const Error&) {
            // Not kept: the click loads the file itself and reports the failure.
        }
        return r;
    });
    entries_.push_front({ path, drawBound, std::move(result) });
}

std::optional<Picture> PicturePreparer::take(const QString& path, QSize drawBound)
{
    const auto found = find(path, drawBound);
    if (found == entries_.end() || found->result.isCanceled())
        return std::nullopt;
    const Result r = found->result.result(); // waits for a decode under way
    if (!r.picture || FileStamp::of(path) != r.stamp) {
        entries_.erase(found);
        return std::nullopt;
    }
    entries_.splice(entries_.begin(), entries_, found);
    return r.picture;
}

void PicturePreparer::cancelPending()
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->result.isFinished()) {
            ++it;
            continue;
        }
        it->result.cancel(); // takes effect only for a decode not started yet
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
            total += pictureBytes(*e.result.result().picture);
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
        total -= picture ? pictureBytes(*picture) : 0;
        it = entries_.erase(it);
    }
}

} // namespace forms
