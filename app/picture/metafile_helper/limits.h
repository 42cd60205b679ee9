// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <sys/resource.h>

namespace metafile_helper {

// Closes every descriptor the helper inherited except standard input, output and error: a
// parser gone wrong must find nothing of the viewer's open.
void closeInheritedDescriptors();

// The address space the helper may use for everything but its pixels, and the least it is
// given when the viewer asks for less (the player on plain files maps under 100 MB).
inline constexpr rlim_t parseBudget = 512ULL << 20;
inline constexpr rlim_t leastParseBudget = 192ULL << 20;

// Bounds the helper before it parses anything: file sizes, open files, no core dumps, and
// address space (`parseBytes` of it) and processor time for parsing, which allowPixels() can
// grow for at most `mostPixelBytes` of pixels later. Returns the address space allowed now.
rlim_t limitResources(std::uint64_t mostPixelBytes, rlim_t parseBytes = parseBudget);

// Grows the address space by `bytes` of pixels on top of `allowed` (what limitResources
// returned), and the processor time by a second for each 32 megapixels, within the bounds
// it set.
void allowPixels(rlim_t allowed, std::uint64_t bytes);

// A child's processor-time bound: the helper's own hard limit leaves room for this much.
inline constexpr rlim_t childCpuSeconds = 10;

} // namespace metafile_helper
