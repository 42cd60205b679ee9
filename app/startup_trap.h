// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/forms/error.h"

#include <functional>
#include <optional>

// The start-up trap, armed with the jump to the default folder. It takes one failure, of the
// jump or of any later step, and start-up goes on with `rest` (drive C: and the steps after
// it), running it again when it had run already. A failure after that is not the trap's: it is
// handed back for the caller to report, and `rest` never runs a third time.
inline std::optional<forms::Error> runStartupTrap(
    const std::function<void()>& jump, const std::function<void()>& rest)
{
    bool taken = false;
    try {
        jump();
    } catch (const forms::Error&) {
        taken = true;
    }
    for (;;) {
        try {
            rest();
            return std::nullopt;
        } catch (const forms::Error& failure) {
            if (taken)
                return failure;
            taken = true;
        }
    }
}
