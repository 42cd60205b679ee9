// SPDX-License-Identifier: GPL-2.0-or-later
#include "fileops/RecycleBin.h"

#include "app/forms/confirm.h"
#include "app/forms/error.h"
#include "app/forms/messages.h"
#include "app/forms/native_name.h"
#include "app/forms/services.h"
#include "app/platform/trash.h"

namespace RecycleBin {

// Asks the user first, then gives the full path to the trash service; a refusal ends it silently.
// A forms::Error from the service becomes a message box here, so the caller is not told the
// outcome.
void moveToTrash(const QString& path)
{
    const QString caption = QStringLiteral("Move to Trash");
    // Used for the messages alone: "/a/b.png" is cut to "b.png".
    const QString name = forms::displayName(path.section('/', -1));
    forms::ServiceRegistry& services = forms::services();
    if (!services.confirmation().confirm(
            "Do you want to move '" + name + "' to the Trash?", caption))
        return;
    try {
        services.trash().moveToTrash(path);
    } catch (const forms::Error& failure) {
        forms::MsgBox("Cannot move '" + name + "' to the Trash.\n\n" + failure.message() + '.',
            forms::MsgIcon::Critical, caption);
    }
}

} // namespace RecycleBin
