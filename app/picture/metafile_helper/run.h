// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/metafile_answer.h"
#include "app/picture/metafile_helper/limits.h"

#include <QSize>
#include <chrono>

namespace metafile_helper {

// What the viewer asks for, from the helper's arguments "exact|inside WIDTH HEIGHT
// [MILLISECONDS [PARSE_MB]]" (0 0: the natural size). No arguments: the natural size.
struct Request
{
    forms::MetafileFit fit = forms::MetafileFit::Inside;
    QSize size; // empty: the natural size
    std::chrono::milliseconds time { 10'000 }; // what the viewer waits, from the start
    std::uint64_t parseBytes = parseBudget; // the address space for all but the pixels
};

// Misbehaviour that a test build puts in, run once the helper is bounded and has read its
// input, with the descriptor its answer goes to. The shipped helper has none.
using TestHook = void (*)(int answer, const Request& request);

// The helper program: reads the picture from standard input, writes the answer (see
// metafile_answer.h) to standard output. Returns the exit status.
int run(int argc, char** argv, TestHook hook = nullptr);

} // namespace metafile_helper
