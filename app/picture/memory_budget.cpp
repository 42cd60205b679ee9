// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/memory_budget.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace forms {

struct MemoryBudget::State
{
    explicit State(qint64 bytes)
        : capacity(bytes)
    { }

    // With `mutex` held.
    bool fits(qint64 bytes, For purpose) const
    {
        if (purpose == For::Ahead && showsWaiting > 0)
            return false;
        return bytes <= capacity - reserved;
    }

    const qint64 capacity;
    mutable std::mutex mutex;
    std::condition_variable released;
    qint64 reserved = 0;
    int showsWaiting = 0;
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

MemoryBudget::MemoryBudget(qint64 capacity)
    : state_(std::make_shared<State>(std::max<qint64>(0, capacity)))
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
    const std::lock_guard lock(state_->mutex);
    if (!state_->fits(bytes, purpose))
        return std::nullopt;
    state_->reserved += bytes;
    return Reservation(state_, bytes);
}

std::optional<MemoryBudget::Reservation> MemoryBudget::reserve(qint64 bytes, For purpose) const
{
    bytes = std::max<qint64>(0, bytes);
    if (bytes > (purpose == For::Ahead ? aheadShare() : capacity()))
        return std::nullopt;
    std::unique_lock lock(state_->mutex);
    State& s = *state_;
    if (purpose == For::Show)
        ++s.showsWaiting;
    s.released.wait(lock, [&] { return s.fits(bytes, purpose); });
    s.reserved += bytes;
    if (purpose == For::Show) {
        --s.showsWaiting;
        lock.unlock();
        s.released.notify_all(); // pictures prepared ahead may go on
    }
    return Reservation(state_, bytes);
}

} // namespace forms
