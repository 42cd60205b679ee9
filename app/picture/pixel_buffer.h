// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

namespace forms {

// A `width` x `height` image of `format` for a decoder to fill, in memory of its own mapping
// that asks the kernel for huge pages: a fresh buffer from the allocator takes a page fault
// every 4 KB as its rows are first written (about 23,500 for a 6000x4000 photo), huge pages
// one every 2 MB. The mapping is given back when the last copy of the image goes. Its pixels
// start zeroed. A null image when the memory cannot be had.
QImage mappedImage(int width, int height, QImage::Format format);

} // namespace forms
