// SPDX-License-Identifier: GPL-2.0-or-later
// End to end: "Delete File..." in the real window asks first, with No as the answer that
// Return gives; Yes moves the shown picture to the trash of the (private) home, and the list
// no longer shows it. The copy dialog stays above the main window, refuses the window
// manager's close, copies with OK and closes with Cancel, or with the main window.

#include "app/settings/Registry.h"
#include "tests/e2e/viewer_window.h"
#include "tests/e2e/xharness.h"
#include "tests/support/e2e.h"
#include "tests/support/test_files.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <optional>

namespace {

using e2e::timeoutMs;
using e2e::titlePrefix;

const QString question = QStringLiteral("^Move to Trash$");

} // namespace

class E2eFileops : public QObject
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

    void deleteShownPicture()
    {
        TestHome home;
        const QString folder = home.path() + "/pics";
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : { "a.bmp", "b.bmp" }) {
            QImage picture(200, 100, QImage::Format_RGB32);
            picture.fill(name[0] == 'a' ? Qt::red : Qt::blue);
            QVERIFY(picture.save(folder + '/' + name));
        }
        auto viewer = session_.launch(viewerPath, {}, folder);
        const auto windows = session_.waitForWindows(viewer->pid(), e2e::mainWindow, timeoutMs);
        QCOMPARE(windows.size(), size_t(1));
        const XWindowId main = windows.front();
        QVERIFY(showFirstFile(main, folder + "/a.bmp"));

        // Return answers No: the file stays, and the pane is cleared all the same.
        QVERIFY(session_.pressKeys(main, { "ctrl+d" }));
        auto asked = session_.waitForWindows(viewer->pid(), question, timeoutMs);
        QCOMPARE(asked.size(), size_t(1));
        session_.screenshot(LUMORA_BUILD_DIR "/screenshots/e2e-delete-question.png");
        QVERIFY(session_.pressKeys(asked.front(), { "Return" }));
        QTRY_COMPARE_WITH_TIMEOUT(
            session_.windowName(main), std::optional(titlePrefix + folder), timeoutMs);
        QVERIFY(QFile::exists(folder + "/a.bmp"));

        // Yes: to the trash, and gone from the list.
        QVERIFY(showFirstFile(main, folder + "/a.bmp"));
        QVERIFY(session_.pressKeys(main, { "ctrl+d" }));
        asked = session_.waitForWindows(viewer->pid(), question, timeoutMs);
        QCOMPARE(asked.size(), size_t(1));
        QVERIFY(session_.pressKeys(asked.front(), { "alt+y" }));
        QTRY_COMPARE_WITH_TIMEOUT(
            session_.windowName(main), std::optional(titlePrefix + folder), timeoutMs);
        QVERIFY(!QFile::exists(folder + "/a.bmp"));
        const QString trash = home.dataHome() + "/Trash";
        QVERIFY(QFile::exists(trash + "/files/a.bmp"));
        QVERIFY(fileBytes(trash + "/info/a.bmp.trashinfo")
                    .contains("\nPath=" + folder.toUtf8() + "/a.bmp\n"));
        QVERIFY(showFirstFile(main, folder + "/b.bmp"));
    }

    void copyDialog()
    {
        TestHome home;
        const QString folder = home.path() + "/pics";
        const QString dest = home.path() + "/dest";
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(dest));
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(folder + "/a.bmp"));
        Registry::WriteRegString(
            Registry::HKEY_CURRENT_USER, Registry::settingsKey, "CopyPath", dest);
        auto viewer = session_.launch(viewerPath, {}, folder);
        const auto windows = session_.waitForWindows(viewer->pid(), e2e::mainWindow, timeoutMs);
        QCOMPARE(windows.size(), size_t(1));
        const XWindowId main = windows.front();
        QVERIFY(showFirstFile(main, folder + "/a.bmp"));

        // File > Copy File To ... > Select Folder...
        QVERIFY(session_.pressKeys(main, { "alt+f", "Down", "Right", "Return" }));
        const auto dialogs = session_.waitForWindows(viewer->pid(), "^Copy File From ", timeoutMs);
        QCOMPARE(dialogs.size(), size_t(1));
        const XWindowId dialog = dialogs.front();
        QCOMPARE(session_.windowName(dialog), std::optional("Copy File From " + folder));
        session_.screenshot(LUMORA_BUILD_DIR "/screenshots/e2e-copy-dialog.png", dialog);

        // Above the main window, also once the main window is active.
        QVERIFY(session_.activate(main));
        const auto state
            = session_.runTool("xprop", { "-id", QString::number(dialog), "_NET_WM_STATE" });
        QVERIFY(state && state->contains("_NET_WM_STATE_ABOVE"));
        const auto stacking = session_.runTool("xprop", { "-root", "_NET_CLIENT_LIST_STACKING" });
        QVERIFY(stacking);
        const auto hex = [](XWindowId id) { return "0x" + QString::number(id, 16); };
        QVERIFY2(
            stacking->indexOf(hex(dialog)) > stacking->indexOf(hex(main)), qPrintable(*stacking));

        // The window manager's close is refused.
        QVERIFY(session_.pressKeys(dialog, { "alt+F4" }));
        QTest::qWait(500);
        QCOMPARE(session_.windows(viewer->pid(), "^Copy File From ").size(), size_t(1));

        // OK copies into the remembered folder; the dialog stays.
        QVERIFY(session_.pressKeys(dialog, { "alt+o" }));
        const auto done = session_.waitForWindows(viewer->pid(), "^Copy\\.\\.\\.$", timeoutMs);
        QCOMPARE(done.size(), size_t(1));
        QVERIFY(session_.pressKeys(done.front(), { "Return" }));
        QCOMPARE(fileBytes(dest + "/a.bmp"), fileBytes(folder + "/a.bmp"));
        QTRY_VERIFY_WITH_TIMEOUT(
            session_.windows(viewer->pid(), "^Copy\\.\\.\\.$").empty(), timeoutMs);
        QCOMPARE(session_.windows(viewer->pid(), "^Copy File From ").size(), size_t(1));

        // Cancel closes it.
        QVERIFY(session_.pressKeys(dialog, { "alt+c" }));
        QTRY_VERIFY_WITH_TIMEOUT(
            session_.windows(viewer->pid(), "^Copy File From ").empty(), timeoutMs);
        QCOMPARE(
            Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, "CopyPath"),
            dest);
    }

    void copyDialogGoesWithTheMainWindow()
    {
        // Its close box does nothing: it never stays alone on the screen. The program ends.
        TestHome home;
        auto viewer = session_.launch(viewerPath, {}, home.path());
        const auto windows = session_.waitForWindows(viewer->pid(), e2e::mainWindow, timeoutMs);
        QCOMPARE(windows.size(), size_t(1));
        QVERIFY(session_.pressKeys(windows.front(), { "alt+f", "Down", "Right", "Return" }));
        QCOMPARE(session_.waitForWindows(viewer->pid(), "^Copy File From ", timeoutMs).size(),
            size_t(1));
        QVERIFY(session_.pressKeys(windows.front(), { "alt+F4" }));
        QVERIFY2(viewer->waitForExit(timeoutMs), "the viewer did not end");
    }

private:
    // Clicks the File list's first row until the title names `path`. The menu bar's height
    // depends on the font: the row is found by trying down from it. Each click lands a little
    // to the right of the last one: xdotool waits for the pointer to move.
    // Each click a few pixels further along the row than the last.
    bool showFirstFile(XWindowId main, const QString& path)
    {
        clickShift_ = (clickShift_ + 5) % 40;
        return e2e::showFirstFile(session_, main, path, clickShift_);
    }

    XSession session_;
    int clickShift_ = 0;
};

QTEST_GUILESS_MAIN(E2eFileops)
#include "tst_e2e_fileops.moc"
