// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/pixel_buffer.h"

#include "app/picture/memory_budget.h"

#include <memory>
#include <new>
#include <sys/mman.h>

namespace forms {

namespace {

uchar* mapAnonymous(std::size_t bytes)
{
    void* const at
        = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    // (Populating the small pages ahead, MAP_POPULATE, measured no faster than faulting them in
    // as the rows are written.)
    ::madvise(at, bytes, MADV_HUGEPAGE);
    return static_cast<uchar*>(at);
}

// The bytes of a row of `width` pixels of `format`, rows 32-bit aligned; 0 for no image.
qsizetype rowBytes(int width, int height, QImage::Format format)
{
    const int depth = QImage(1, 1, format).depth();
    if (width <= 0 || height <= 0 || depth == 0)
        return 0;
    return (qsizetype(width) * depth + 31) / 32 * 4;
}

void unmapImageMemory(void* mapping)
{
    const std::unique_ptr<PixelMapping> owned(static_cast<PixelMapping*>(mapping));
}

// A reusable image's memory and the budget that keeps it once the image goes.
struct KeptByBudget
{
    std::unique_ptr<PixelMapping> mapping;
    MemoryBudget budget;
};

void keepImageMemory(void* memory)
{
    const std::unique_ptr<KeptByBudget> owned(static_cast<KeptByBudget*>(memory));
    try {
        owned->budget.keep(std::move(owned->mapping));
    } catch (const std::bad_alloc&) {
        // Not kept: the mapping is given back as it goes.
    }
}

} // namespace

PixelMapping::PixelMapping(std::size_t bytes)
    : length_(bytes)
    , at_(mapAnonymous(bytes))
{ }

PixelMapping::~PixelMapping()
{
    if (at_)
        ::munmap(at_, length_);
}

QImage mappedImage(int width, int height, QImage::Format format)
{
    const qsizetype stride = rowBytes(width, height, format);
    if (stride == 0)
        return {};
    auto mapping = std::make_unique<PixelMapping>(std::size_t(stride) * std::size_t(height));
    if (!mapping->at())
        return {};
    QImage image(mapping->at(), width, height, stride, format, unmapImageMemory, mapping.get());
    if (image.isNull())
        return {};
    (void)mapping.release(); // the image's cleanup owns it now
    return image;
}

QImage reusableImage(int width, int height, QImage::Format format, const MemoryBudget& budget)
{
    const qsizetype stride = rowBytes(width, height, format);
    if (stride == 0)
        return {};
    const std::size_t length = MemoryBudget::keptLength(std::size_t(stride) * std::size_t(height));
    auto owned = std::make_unique<KeptByBudget>(KeptByBudget { budget.takeKept(length), budget });
    if (!owned->mapping)
        owned->mapping = std::make_unique<PixelMapping>(length);
    if (!owned->mapping->at())
        return {};
    QImage image(owned->mapping->at(), width, height, stride, format, keepImageMemory, owned.get());
    if (image.isNull())
        return {};
    (void)owned.release(); // the image's cleanup owns it now
    return image;
}

} // namespace forms
