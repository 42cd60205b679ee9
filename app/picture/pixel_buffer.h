// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <cstddef>

namespace forms {

class MemoryBudget;

// One anonymous mapping of pixel memory that asks the kernel for huge pages (only advice: where
// they are off, small pages serve), unmapped when it goes. `at()` is null when the memory
// cannot be had.
class PixelMapping
{
public:
    explicit PixelMapping(std::size_t bytes);
    ~PixelMapping();
    PixelMapping(const PixelMapping&) = delete;
    PixelMapping& operator=(const PixelMapping&) = delete;

    std::size_t length() const { return length_; }
    uchar* at() const { return at_; }

private:
    const std::size_t length_;
    uchar* const at_;
};

// A `width` x `height` image of `format` for a decoder to fill, in memory of its own mapping:
// a fresh buffer from the allocator takes a page fault every 4 KB as its rows are first
// written (about 23,500 for a 6000x4000 photo), huge pages one every 2 MB. The mapping is given
// back when the last copy of the image goes. Its pixels start zeroed. A null image when the
// memory cannot be had.
QImage mappedImage(int width, int height, QImage::Format format);

// The same for a decoder that writes every byte of every row, whose pixels start as anything:
// its memory may be that of a large picture whose last copy went a moment ago, which `budget`
// kept (see MemoryBudget::keep), and when its own last copy goes, its memory is handed to
// `budget` to keep in turn. A fresh 96 MB buffer costs the kernel about 19 ms to zero and fault
// in, an eighth of a 6000x4000 photo's decode.
QImage reusableImage(int width, int height, QImage::Format format, const MemoryBudget& budget);

} // namespace forms
