// SPDX-License-Identifier: GPL-2.0-or-later
// The helper's own sanitizer settings, read by the sanitizer runtimes at start (the
// ASAN_OPTIONS and UBSAN_OPTIONS variables still override them). Unused in normal builds.
//
// A sanitizer finding ends the helper with abort(), a signal, so the viewer reports it as
// a crash, the same as an unsanitized helper dying of the fault; by default the runtimes
// would exit with status 1, which looks like a helper that answered nothing.
//
// Running into the address-space limit is the bound doing its job, not a fault: there the
// allocator returns null, as the unsanitized one does, rather than ending the helper.

extern "C" {

// The sanitizers look these up by their reserved names.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
__attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "abort_on_error=1:allocator_may_return_null=1";
}

// NOLINTNEXTLINE(bugprone-reserved-identifier)
__attribute__((visibility("default"), used)) const char* __ubsan_default_options()
{
    return "abort_on_error=1:print_stacktrace=1";
}

} // extern "C"
