// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>

namespace forms {

// Runs `job` on a thread of its own and waits for it while the user-interface thread goes on
// delivering its events, user input excepted: the windows keep repainting, and nothing a
// person does meanwhile reaches a half-done state. The job touches no widget. An exception it
// throws is thrown here.
void runOffInterfaceThread(const std::function<void()>& job);

} // namespace forms
