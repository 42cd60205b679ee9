// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/pixel_buffer.h"

#include <memory>
#include <sys/mman.h>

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

void unmapImageMemory(void* mapping)
{
    const std::unique_ptr<Mapping> owned(static_cast<Mapping*>(mapping));
}

} // namespace

QImage mappedImage(int width, int height, QImage::Format format)
{
    const int depth = QImage(1, 1, format).depth();
    if (width <= 0 || height <= 0 || depth == 0)
        return {};
    const qsizetype stride = (qsizetype(width) * depth + 31) / 32 * 4; // 32-bit aligned rows
    auto mapping = std::make_unique<Mapping>(std::size_t(stride) * std::size_t(height));
    if (mapping->at == MAP_FAILED)
        return {};
    QImage image(static_cast<uchar*>(mapping->at), width, height, stride, format, unmapImageMemory,
        mapping.get());
    if (image.isNull())
        return {};
    (void)mapping.release(); // the image's cleanup owns it now
    return image;
}

} // namespace forms
