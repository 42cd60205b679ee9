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

// The same for a decoder that writes every byte of every row, whose pixels start as anything:
// its memory may be that of a large image of about its size whose last copy went a moment
// ago, which is kept for the next one (the kernel zeroing a fresh 96 MB buffer took 19 ms of
// a 6000x4000 photo's 160 ms decode, and several at once contended for it). At most two such
// mappings are kept; one a second old is given back at the next reusable image asked for or
// dropped, and meanwhile its pages are the kernel's to take back when it needs them.
QImage reusableImage(int width, int height, QImage::Format format);

} // namespace forms
