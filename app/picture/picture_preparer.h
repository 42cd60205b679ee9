// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/file_stamp.h"
#include "app/picture/picture.h"

#include <QFuture>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace forms {

// Pictures decoded ahead, on worker threads, for the entries a person is about to reach, and
// kept within a memory budget. A prepared picture is handed out only while its file still has
// the stamp it had when decoding began and ended, so a file replaced meanwhile is decoded
// afresh by the caller. Workers only decode into values; the object itself belongs to the
// user-interface thread.
class PicturePreparer
{
public:
    // By default one worker a core, leaving one to the user-interface thread: at least two,
    // at most six. `budgetBytes` bounds the pictures kept once decoded; `memory` the decodes
    // in flight, its own and those of every other decode given the same budget. A picture
    // whose decode costs more than the budget's ahead share is not prepared: its click
    // decodes it.
    explicit PicturePreparer(
        qint64 budgetBytes = 64LL << 20, int workers = defaultWorkers(), MemoryBudget memory = {});
    ~PicturePreparer(); // waits for the workers
    PicturePreparer(const PicturePreparer&) = delete;
    PicturePreparer& operator=(const PicturePreparer&) = delete;

    // For pictures that will be drawn at one size only: that size in pixels (see
    // Picture::render) for a picture of the natural size given, or an empty size to keep what
    // was decoded. Called on the worker; a picture prepared with it holds only that drawing
    // (Picture::drawnAt).
    using DrawnSize = decltype(LoadTerms::drawnSize);

    // Starts decoding `path` for `drawBound` (see Picture::load) unless that is done or under
    // way. Calls made later are started later.
    void prepare(const QString& path, QSize drawBound);

    // The same for each of `paths`, in their order: the first is wanted soonest, so of these
    // the last is the first let go when the budget is exceeded. With `drawnSize`, each is
    // made into its drawing there as well.
    void prepare(const QStringList& paths, QSize drawBound, const DrawnSize& drawnSize = {});

    // How many pictures for `drawBound` the budget holds, at least one and at most twice as
    // many as there are workers: each counted at the bound's size in 32-bit pixels, or at the
    // largest held for the bound when that is larger (a covering copy of another shape).
    int aheadWithin(QSize drawBound) const;

    // The picture prepared for `path` and `drawBound` if the file is unchanged; waits for a
    // decode under way. Empty when none was asked for, the decode failed (the caller's own
    // load reports the failure) or the file changed.
    std::optional<Picture> take(const QString& path, QSize drawBound);

    // The picture of `path` for `drawBound`: the prepared one when the file is unchanged,
    // otherwise decoded here and now (Picture::load, which throws forms::Error). Either way it
    // is kept, so showing the same unchanged file again decodes nothing.
    Picture load(const QString& path, QSize drawBound);

    // For a picture about to be shown: starts decoding `path` for `drawBound` at once, on a
    // thread of its own, unless that is done or under way, and gives what ends with it. The
    // caller waits for it as it likes (forms::waitBusy); load() then takes the picture, or
    // throws the failure, without decoding again.
    QFuture<void> decoding(const QString& path, QSize drawBound, const DrawnSize& drawnSize = {});

    // When a decode of `path` for `drawBound` waits for a worker or is under way: arranges for
    // `done` to run on `context`'s thread once it has ended (never, should `context` go first)
    // and returns true. Otherwise, prepared already or never asked for, returns false.
    bool whenPrepared(
        const QString& path, QSize drawBound, QObject* context, std::function<void()> done);

    // Lets go of the picture prepared for `path` and `drawBound` once it has been decoded: it
    // will not be asked for again soon (a slide that is on show).
    void forget(const QString& path, QSize drawBound);

    // Drops the decodes that have not started yet (a person moved on).
    void cancelPending();

    // Waits until every decode asked for has ended.
    void waitForDone();

    qint64 bytesHeld() const;
    // The budget its decodes reserve from.
    const MemoryBudget& memory() const { return memory_; }
    int workers() const { return pool_.maxThreadCount(); }
    // Decodes on `workers` threads from now on; decodes under way run to their end.
    void setWorkers(int workers);
    static int defaultWorkers();
    // For the full-screen show, whose slides are decoded one after the other and held ahead
    // as far as the budget goes: one worker a core, leaving one to the user-interface thread,
    // at least two.
    static int showWorkers();

private:
    struct Result
    {
        std::optional<Picture> picture;
        std::optional<FileStamp> stamp;
        std::exception_ptr failure; // why decoding failed, for a decode load() reports
    };
    struct Entry
    {
        QString path;
        QSize bound;
        QFuture<Result> result;
        // Set by the worker as it begins. A future of a task that waits for a worker already
        // counts as started, so it cannot tell. Empty for a picture decoded by load().
        std::shared_ptr<std::atomic_bool> begun;
    };

    static Result decode(const QString& path, QSize bound, const LoadTerms& terms);
    void startDecode(const QString& path, QSize bound, const DrawnSize& drawnSize);
    std::list<Entry>::iterator find(const QString& path, QSize bound);
    void trim();

    static constexpr std::size_t maxEntries = 32; // failures hold no memory, but count here

    qint64 budget_;
    MemoryBudget memory_;
    QThreadPool pool_;
    std::list<Entry> entries_; // most recently used first
};

} // namespace forms
