// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace metafile_helper {

// Converts an EMF with Inkscape's importer, for the files libemf2svg collapses. Inkscape runs
// as a child process of its own within the helper's bounds: 512 MB of address space, ten
// seconds (or `time`, when that is shorter), no display back-end at all and no session bus
// (with one it starts daemons that outlive it), found through the absolute entries of PATH
// only, started in a private HOME and temporary folder removed afterwards, the input
// as a file named .emf (it picks its importer by the name). Gives its plain SVG, or nothing
// when Inkscape is not installed, fails, runs out of time or writes no SVG (it exits with 0
// when it refuses a file).
std::optional<std::string> inkscapeSvg(std::string_view emf, std::chrono::milliseconds time);

} // namespace metafile_helper
