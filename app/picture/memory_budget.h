// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QtGlobal>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace forms {

class PixelMapping;

// One budget for the memory that decodes in flight hold at their peak: the picture shown,
// those prepared ahead, the shows' slides and the metafile helpers. Each decode reserves its
// counted cost before it allocates and gives it back when it ends, so however many run at
// once, together they stay within the capacity. Copies of a budget share it; any thread may
// reserve.
//
// It also keeps, for a moment, the pixel memory of a large decoded picture whose last copy
// went while no decode was in flight, for the next picture to show of its size (Actual Size
// stepping from photo to photo): counted within the capacity, given up to any reservation that
// needs its room and to every picture prepared ahead (their decodes beside it would raise the
// peak), and given back to the kernel once it has been kept for `keptFor` unused.
class MemoryBudget
{
    struct State;

public:
    // What a decode is for: a picture to show now waits for room and goes before pictures
    // prepared ahead; one prepared ahead is never started when it costs more than the ahead
    // share.
    enum class For { Show, Ahead };

    // Memory set aside for one decode, given back when the reservation ends. A value: moved,
    // never copied.
    class Reservation
    {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation();

        qint64 bytes() const { return bytes_; }

    private:
        friend class MemoryBudget;
        Reservation(std::shared_ptr<State> state, qint64 bytes);
        void release();

        std::shared_ptr<State> state_;
        qint64 bytes_ = 0;
    };

    // 1 GiB: the most one decode may hold, so the largest picture that loads at all still
    // loads, alone.
    static constexpr qint64 defaultCapacity = 1LL << 30;

    // How long pixel memory is kept unused before it goes back to the kernel.
    static constexpr std::chrono::milliseconds defaultKeptFor { 1000 };
    // The most mappings kept at once, and the smallest worth keeping (a smaller one costs the
    // kernel little to make afresh).
    static constexpr int mostKept = 2;
    static constexpr std::size_t smallestKept = std::size_t(16) << 20;

    MemoryBudget()
        : MemoryBudget(defaultCapacity)
    { }
    explicit MemoryBudget(qint64 capacity, std::chrono::milliseconds keptFor = defaultKeptFor);

    qint64 capacity() const;
    // The most a picture prepared ahead may cost: an eighth of the capacity.
    qint64 aheadShare() const;
    qint64 reserved() const;

    // Sets `bytes` aside now if the rules admit them: they fit beside what is reserved, and for
    // a picture prepared ahead, they are within the ahead share and no picture to show waits.
    std::optional<Reservation> tryReserve(qint64 bytes, For purpose) const;

    // The same, waiting for reservations to end while the bytes do not fit. Empty, at once,
    // only for what can never be admitted: more than the capacity, or than the ahead share for
    // a picture prepared ahead.
    std::optional<Reservation> reserve(qint64 bytes, For purpose) const;

    // The length a mapping of pixel memory for `bytes` is made with, so that pictures of about
    // one size (within the same 2 MB) can use each other's: `bytes` rounded up to 2 MB.
    static std::size_t keptLength(std::size_t bytes);
    // A kept mapping of exactly `length` bytes, no longer counted as kept; null when none is.
    std::unique_ptr<PixelMapping> takeKept(std::size_t length) const;
    // Keeps `mapping` (its last image gone) when no decode is in flight, the newest `mostKept`
    // within the capacity only; its pages stay the kernel's to take back under pressure
    // (MADV_FREE). One under smallestKept is given back at once.
    void keep(std::unique_ptr<PixelMapping> mapping) const;
    // The bytes of the mappings kept now.
    qint64 kept() const;

private:
    std::shared_ptr<State> state_;
};

} // namespace forms
