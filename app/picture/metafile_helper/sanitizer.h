// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Whether the helper is built with AddressSanitizer. Its shadow memory is reserved before
// main runs and takes terabytes of address space, so an address-space limit has to be set
// on top of what is mapped already.

namespace metafile_helper {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool addressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool addressSanitized = true;
#else
inline constexpr bool addressSanitized = false;
#endif
#else
inline constexpr bool addressSanitized = false;
#endif

} // namespace metafile_helper
