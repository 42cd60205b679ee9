// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/pixel_buffer.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace forms {

namespace {

// One anonymous mapping, unmapped when it goes.
struct Mapping
{
    explicit Mapping(std::size_t bytes)
        : length(bytes)
        , at(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
        // Only advice: where huge pages are off, the mapping still works with small ones.
        // (Populating the small pages ahead, MAP_POPULATE, measured no faster than faulting
        // them in as the rows are written.)
        if (at != MAP_FAILED)
            ::madvise(at, length, MADV_HUGEPAGE);
    }
    ~Mapping()
    {
        if (at != MAP_FAILED)
            ::munmap(at, length);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const std::size_t length;
    void* const at;
};

// Reusable mappings smaller than this are not kept: mapping them afresh costs little.
constexpr std::size_t smallestKept = std::size_t(4) << 20;
constexpr std::size_t mostKept = 2;
constexpr auto keptFor = std::chrono::seconds(1);

// The mappings of reusable images whose last copy went, kept for the next decode of about
// their size on any thread.
class SpareMappings
{
public:
    SpareMappings() { open_ = true; }
    ~SpareMappings() { open_ = false; }
    SpareMappings(const SpareMappings&) = delete;
    SpareMappings& operator=(const SpareMappings&) = delete;

    // False once the program's statics are being destroyed: images that go then are unmapped.
    static bool open() { return open_; }

    // A kept mapping of at least `bytes`, and no more than a third over them (the smallest
    // such, the one kept last of equals); null when there is none.
    std::unique_ptr<Mapping> take(std::size_t bytes)
    {
        std::vector<Spare> expired; // unmapped after the lock is let go
        const std::lock_guard held(lock_);
        dropExpired(expired);
        auto best = spares_.rend();
        for (auto s = spares_.rbegin(); s != spares_.rend(); ++s) {
            const std::size_t length = s->mapping->length;
            if (length >= bytes && length - bytes <= bytes / 3
                && (best == spares_.rend() || length < best->mapping->length))
                best = s;
        }
        if (best == spares_.rend())
            return nullptr;
        std::unique_ptr<Mapping> found = std::move(best->mapping);
        spares_.erase(std::next(best).base());
        return found;
    }

    void keep(std::unique_ptr<Mapping> mapping)
    {
        // Its pages stay until the kernel needs them; written again, they are simply kept.
        ::madvise(mapping->at, mapping->length, MADV_FREE);
        std::vector<Spare> dropped;
        const std::lock_guard held(lock_);
        dropExpired(dropped);
        spares_.push_back({ std::move(mapping), std::chrono::steady_clock::now() });
        while (spares_.size() > mostKept) {
            dropped.push_back(std::move(spares_.front()));
            spares_.erase(spares_.begin());
        }
    }

private:
    struct Spare
    {
        std::unique_ptr<Mapping> mapping;
        std::chrono::steady_clock::time_point since;
    };

    void dropExpired(std::vector<Spare>& into)
    {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(spares_, [&](Spare& s) {
            if (now - s.since <= keptFor)
                return false;
            into.push_back(std::move(s));
            return true;
        });
    }

    static inline std::atomic<bool> open_ { false };
    std::mutex lock_;
    std::vector<Spare> spares_;
};

SpareMappings& spareMappings()
{
    static SpareMappings spares;
    return spares;
}

void unmapImageMemory(void* mapping)
{
    const std::unique_ptr<Mapping> owned(static_cast<Mapping*>(mapping));
}

void keepImageMemory(void* mapping)
{
    std::unique_ptr<Mapping> owned(static_cast<Mapping*>(mapping));
    if (owned->length >= smallestKept && SpareMappings::open())
        spareMappings().keep(std::move(owned));
}

// The bytes of a row of `width` pixels of `format`, rows 32-bit aligned; 0 for no image.
qsizetype rowBytes(int width, int height, QImage::Format format)
{
    const int depth = QImage(1, 1, format).depth();
    if (width <= 0 || height <= 0 || depth == 0)
        return 0;
    return (qsizetype(width) * depth + 31) / 32 * 4;
}

// An image over `mapping`, which its cleanup then owns.
QImage imageOver(std::unique_ptr<Mapping> mapping, int width, int height, qsizetype stride,
    QImage::Format format, QImageCleanupFunction cleanup)
{
    if (mapping->at == MAP_FAILED)
        return {};
    QImage image(
        static_cast<uchar*>(mapping->at), width, height, stride, format, cleanup, mapping.get());
    if (image.isNull())
        return {};
    (void)mapping.release(); // the image's cleanup owns it now
    return image;
}

} // namespace

QImage mappedImage(int width, int height, QImage::Format format)
{
    const qsizetype stride = rowBytes(width, height, format);
    if (stride == 0)
        return {};
    return imageOver(std::make_unique<Mapping>(std::size_t(stride) * std::size_t(height)), width,
        height, stride, format, unmapImageMemory);
}

QImage reusableImage(int width, int height, QImage::Format format)
{
    const qsizetype stride = rowBytes(width, height, format);
    if (stride == 0)
        return {};
    const std::size_t bytes = std::size_t(stride) * std::size_t(height);
    std::unique_ptr<Mapping> mapping
        = bytes >= smallestKept ? spareMappings().take(bytes) : nullptr;
    if (!mapping)
        mapping = std::make_unique<Mapping>(bytes);
    return imageOver(std::move(mapping), width, height, stride, format, keepImageMemory);
}

} // namespace forms
