// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace forms {

// Gives each block of a megabyte or more (a picture's pixels) a mapping of its own, returned
// whole when it is freed; called once, first thing in main. Left to itself, glibc raises that
// threshold to the size of each such block it frees, and later pictures then go into each
// thread's heap, where their freed pixels stay resident: the full-screen show's workers came
// to peaks 10 to 20 MB higher.
void mapLargeBlocksApart();

} // namespace forms
