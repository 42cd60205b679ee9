// SPDX-License-Identifier: GPL-2.0-or-later
// End to end: a click on a picture in the real window shows it and names it in the title;
// the full-screen view opens over the screen, out of the task list, and closes on a click or
// a close key; closing the main window
// ends the program once no other window is open.

#include "tests/e2e/viewer_window.h"
#include "tests/e2e/xharness.h"
#include "tests/support/e2e.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <optional>

namespace {

using e2e::timeoutMs;
using e2e::titlePrefix;

} // namespace

class E2eView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(viewerPath), qPrintable("not built: " + viewerPath));
        const QString error = session_.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void cleanupTestCase() { session_.stop(); }

    void clickShowsPictureFullScreenAndClose()
    {
        TestHome home;
        const QString folder = home.path() + "/pics";
        QVERIFY(QDir().mkpath(folder));
        QImage picture(600, 300, QImage::Format_RGB32);
        picture.fill(QColor(200, 60, 40));
        QPainter(&picture).fillRect(100, 50, 400, 200, Qt::white);
        const QString path = folder + "/photo.bmp";
        QVERIFY(picture.save(path));

        auto viewer = session_.launch(viewerPath, {}, folder);
        const auto windows = session_.waitForWindows(viewer->pid(), e2e::mainWindow, timeoutMs);
        QCOMPARE(windows.size(), size_t(1));
        const XWindowId main = windows.front();

        QVERIFY(e2e::showFirstFile(session_, main, path));

        // Ctrl+F: the full-screen view, a window of its own that the task bar and the window
        // switcher leave out; a click closes it, and so do Esc and Ctrl+W.
        for (const char* close : { "click", "Escape", "ctrl+w" }) {
            QVERIFY(session_.pressKeys(main, { "ctrl+f" }));
            const auto views = session_.waitForWindows(viewer->pid(), "^Form8$", timeoutMs);
            QCOMPARE(views.size(), size_t(1));
            const auto states = session_.windowStates(views.front());
            QVERIFY(states);
            for (const char* state : { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                     "_NET_WM_STATE_FULLSCREEN" })
                QVERIFY2(states->contains(state), qPrintable(*states));
            if (QString(close) == "click") {
                session_.screenshot(LUMORA_BUILD_DIR "/screenshots/e2e-fullscreen.png");
                QVERIFY(session_.click(views.front(), 5, 5));
            } else {
                QVERIFY(session_.pressKeys(views.front(), { close }));
            }
            QTRY_VERIFY_WITH_TIMEOUT(session_.windows(viewer->pid(), "^Form8$").empty(), timeoutMs);
            QCOMPARE(session_.windowName(main), std::optional(titlePrefix + path));
        }

        // Closing the main window (Alt+F4, as the close box does) while the view is open
        // leaves the program running; it ends when the last window closes.
        QVERIFY(session_.pressKeys(main, { "ctrl+f" }));
        const auto again = session_.waitForWindows(viewer->pid(), "^Form8$", timeoutMs);
        QCOMPARE(again.size(), size_t(1));
        QVERIFY(session_.pressKeys(main, { "alt+F4" }));
        QTRY_VERIFY_WITH_TIMEOUT(
            session_.windows(viewer->pid(), "^Lumora Viewer").empty(), timeoutMs);
        QVERIFY2(!viewer->waitForExit(1000), "the viewer ended with its full-screen view open");
        // The view covers the screen: a click anywhere lands on it (elsewhere than the last
        // click: xdotool waits for the pointer to move).
        QVERIFY(session_.runTool("xdotool", { "mousemove", "--sync", "20", "20", "click", "1" }));
        QVERIFY2(viewer->waitForExit(10000), "the viewer did not end when its last window closed");
    }

private:
    XSession session_;
};

QTEST_GUILESS_MAIN(E2eView)
#include "tst_e2e_view.moc"
