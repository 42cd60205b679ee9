// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/memory_budget.h"

#include "app/picture/pixel_buffer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace forms {

struct MemoryBudget::State
{
    using Clock = std::chrono::steady_clock;

    // A kept mapping and when it was last let go.
    struct Spare
    {
        std::unique_ptr<PixelMapping> mapping;
        Clock::time_point since;
    };
    // Mappings taken out under the lock, unmapped once it is let go: declared before the lock.
    using GivenUp = std::vector<Spare>;

    State(qint64 bytes, std::chrono::milliseconds keep)
        : capacity(bytes)
        , keptFor(keep)
    { }
    ~State()
    {
        {
            const std::lock_guard lock(mutex);
            ending = true;
        }
        sparesChanged.notify_all();
        if (reaper.joinable())
            reaper.join();
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // With `mutex` held. Kept memory in the way of a decode that fits is given up for it, and
    // all of it for a picture prepared ahead.
    bool fits(qint64 bytes, For purpose, GivenUp& givenUp)
    {
        if (purpose == For::Ahead && showsWaiting > 0)
            return false;
        if (bytes > capacity - reserved)
            return false;
        giveUpOldestWhile(
            [&] { return purpose == For::Ahead || bytes > capacity - reserved - kept; }, givenUp);
        return true;
    }

    // With `mutex` held.
    template <typename Condition> void giveUpOldestWhile(Condition condition, GivenUp& givenUp)
    {
        while (!spares.empty() && condition()) {
            kept -= qint64(spares.front().mapping->length());
            givenUp.push_back(std::move(spares.front()));
            spares.erase(spares.begin());
        }
    }

    // The reaper thread: gives back each mapping once it has been kept for `keptFor`.
    void reap()
    {
        std::unique_lock lock(mutex);
        while (!ending) {
            if (spares.empty()) {
                sparesChanged.wait(lock);
                continue;
            }
            const Clock::time_point due = spares.front().since + keptFor; // the oldest first
            if (Clock::now() < due) {
                sparesChanged.wait_until(lock, due);
                continue;
            }
            GivenUp expired;
            giveUpOldestWhile(
                [&] { return spares.front().since + keptFor <= Clock::now(); }, expired);
            lock.unlock();
            expired.clear();
            lock.lock();
        }
    }

    const qint64 capacity;
    const std::chrono::milliseconds keptFor;
    mutable std::mutex mutex;
    std::condition_variable released;
    qint64 reserved = 0;
    int showsWaiting = 0;
    std::vector<Spare> spares; // the oldest first
    qint64 kept = 0; // the bytes of `spares`
    std::condition_variable sparesChanged;
    bool ending = false;
    std::thread reaper; // started with the first mapping kept
};

MemoryBudget::Reservation::Reservation(std::shared_ptr<State> state, qint64 bytes)
    : state_(std::move(state))
    , bytes_(bytes)
{ }

MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : state_(std::exchange(other.state_, nullptr))
    , bytes_(std::exchange(other.bytes_, 0))
{ }

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        release();
        state_ = std::exchange(other.state_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

MemoryBudget::Reservation::~Reservation()
{
    release();
}

void MemoryBudget::Reservation::release()
{
    if (!state_)
        return;
    {
        const std::lock_guard lock(state_->mutex);
        state_->reserved -= bytes_;
    }
    state_->released.notify_all();
    state_.reset();
    bytes_ = 0;
}

MemoryBudget::MemoryBudget(qint64 capacity, std::chrono::milliseconds keptFor)
    : state_(std::make_shared<State>(std::max<qint64>(0, capacity), keptFor))
{ }

qint64 MemoryBudget::capacity() const
{
    return state_->capacity;
}

qint64 MemoryBudget::aheadShare() const
{
    return state_->capacity / 8;
}

qint64 MemoryBudget::reserved() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->reserved;
}

std::optional<MemoryBudget::Reservation> MemoryBudget::tryReserve(qint64 bytes, For purpose) const
{
    bytes = std::max<qint64>(0, bytes);
    if (purpose == For::Ahead && bytes > aheadShare())
        return std::nullopt;
    State::GivenUp givenUp;
    const std::lock_guard lock(state_->mutex);
    if (!state_->fits(bytes, purpose, givenUp))
        return std::nullopt;
    state_->reserved += bytes;
    return Reservation(state_, bytes);
}

std::optional<MemoryBudget::Reservation> MemoryBudget::reserve(qint64 bytes, For purpose) const
{
    bytes = std::max<qint64>(0, bytes);
    if (bytes > (purpose == For::Ahead ? aheadShare() : capacity()))
        return std::nullopt;
    State::GivenUp givenUp;
    std::unique_lock lock(state_->mutex);
    State& s = *state_;
    if (purpose == For::Show)
        ++s.showsWaiting;
    s.released.wait(lock, [&] { return s.fits(bytes, purpose, givenUp); });
    s.reserved += bytes;
    if (purpose == For::Show) {
        --s.showsWaiting;
        lock.unlock();
        s.released.notify_all(); // pictures prepared ahead may go on
    }
    return Reservation(state_, bytes);
}

std::size_t MemoryBudget::keptLength(std::size_t bytes)
{
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    return (bytes + hugePage - 1) / hugePage * hugePage;
}

std::unique_ptr<PixelMapping> MemoryBudget::takeKept(std::size_t length) const
{
    const std::lock_guard lock(state_->mutex);
    State& s = *state_;
    // The newest of that length: the likeliest still to have its pages.
    const auto found = std::find_if(s.spares.rbegin(), s.spares.rend(),
        [length](const State::Spare& spare) { return spare.mapping->length() == length; });
    if (found == s.spares.rend())
        return nullptr;
    std::unique_ptr<PixelMapping> mapping = std::move(found->mapping);
    s.spares.erase(std::next(found).base());
    s.kept -= qint64(mapping->length());
    return mapping;
}

void MemoryBudget::keep(std::unique_ptr<PixelMapping> mapping) const
{
    if (!mapping || !mapping->at() || mapping->length() < smallestKept)
        return;
    // Its pages stay until the kernel needs them; written again, they are simply kept.
    ::madvise(mapping->at(), mapping->length(), MADV_FREE);
    State::GivenUp givenUp;
    const std::lock_guard lock(state_->mutex);
    State& s = *state_;
    // Only where no decode is in flight: one beside decodes that made their own buffers would
    // raise the peak (held keys in Actual Size run several full-size decodes at once).
    if (s.reserved > 0)
        return; // the mapping is given back as it goes, after the lock
    s.kept += qint64(mapping->length());
    s.spares.push_back({ std::move(mapping), State::Clock::now() });
    s.giveUpOldestWhile(
        [&] { return s.spares.size() > std::size_t(mostKept) || s.kept > s.capacity; }, givenUp);
    if (!s.reaper.joinable()) {
        try {
            s.reaper = std::thread([&s] { s.reap(); });
        } catch (const std::system_error&) {
            // Nothing would give them back in time: keep none.
            s.giveUpOldestWhile([] { return true; }, givenUp);
            return;
        }
    }
    s.sparesChanged.notify_all();
}

qint64 MemoryBudget::kept() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->kept;
}

} // namespace forms
