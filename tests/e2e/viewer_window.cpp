// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/viewer_window.h"

#include "tests/support/e2e.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QTest>

namespace e2e {

bool showFirstFile(const XSession& session, XWindowId main, const QString& path, int shift)
{
    const std::optional<QString> title = titlePrefix + path;
    // The menu bar's height depends on the font: the row is found by trying down.
    for (int menuBar = 18; menuBar <= 32; menuBar += 7) {
        if (!session.click(main, firstFileX + shift, menuBar + firstFileY))
            return false;
        const QDeadlineTimer deadline(2000);
        while (!deadline.hasExpired()) {
            if (session.windowName(main) == title)
                return true;
            QTest::qWait(50);
        }
    }
    qWarning() << "title:" << session.windowName(main).value_or("(none)");
    return false;
}

} // namespace e2e
