// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/event_guard.h"

#include "app/forms/error.h"
#include "app/forms/messages.h"

namespace forms {

// Calls the handler, if there is one, and catches what it throws as std::exception.
void runEvent(const std::function<void()>& handler)
{
    if (!handler)
        return;
    try {
        handler();
    } catch (const Error& e) {
        // Caught first because message() decodes UTF-8, while the general branch reads the local
        // encoding.
        MsgBox(e.message(), MsgIcon::Critical);
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()), MsgIcon::Critical);
    }
}

} // namespace forms
