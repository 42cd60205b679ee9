// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>

namespace forms {

// Runs a handler for an event that came from the user or the platform. A failure that no
// trap caught ends up here: it is reported in a message box and the program goes on.
void runEvent(const std::function<void()>& handler);

} // namespace forms
