// SPDX-License-Identifier: GPL-2.0-or-later
// End to end: the preference dialogs and the About box in the real window, each opened the way
// a person opens it ("Properties..." and its picture buttons, the Help menu), at its laid-out
// size, and closed by its own button. A screenshot of each is kept in the build folder.

#include "tests/e2e/xharness.h"
#include "tests/support/e2e.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QTest>

namespace {

using e2e::shots;

} // namespace

class E2eDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(viewerPath), qPrintable("not built: " + viewerPath));
        const QString error = x_.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(QDir().mkpath(shots));
    }

    void eachDialogOpensFromItsPlace()
    {
        const TestHome home;
        const auto viewer = x_.launch(viewerPath, {}, home.path());
        const auto main = x_.waitForWindows(viewer->pid(), "^Lumora Viewer 99  - ", e2e::timeoutMs);
        QVERIFY(!main.empty());

        QVERIFY(x_.pressKeys(main.front(), { "ctrl+s" }));
        const XWindowId properties = dialog(*viewer, "^Lumora Viewer's Properties$", { 337, 393 });
        // The picture buttons: the default folder's, then the tray start-up's.
        QVERIFY(x_.click(properties, 276, 68));
        const XWindowId folder = dialog(*viewer, "^Default Folder\\.\\.\\.$", { 281, 329 });
        QVERIFY(x_.click(folder, 244, 308)); // "&Cancel"
        QVERIFY(waitGone(*viewer, "^Default Folder"));
        QVERIFY(x_.click(properties, 276, 156));
        const XWindowId tray = dialog(*viewer, "^Minimize to TrayIcon$", { 169, 145 });
        QVERIFY(x_.click(tray, 124, 116)); // "&Cancel"
        QVERIFY(waitGone(*viewer, "^Minimize to TrayIcon"));

        // The PicFolder dialog, its usage line whole on the screen.
        QVERIFY(x_.pressKeys(main.front(), { "ctrl+c" }));
        dialog(*viewer, "^Creat/View PicFolder$", { 313, 235 });
        x_.screenshot(shots + "/dialog-PicFolder-screen.png");
        QVERIFY(x_.pressKeys(
            x_.windows(viewer->pid(), "^Creat/View PicFolder$").front(), { "Escape" }));
        QVERIFY(waitGone(*viewer, "^Creat/View PicFolder$"));

        QVERIFY(x_.pressKeys(main.front(), { "alt+h", "Return" }));
        dialog(*viewer, "^About\\.\\.\\.$", { 353, 273 });
        QVERIFY(viewer->isRunning());
        // Nothing was stored by opening and cancelling.
        QVERIFY(!QFile::exists(home.configHome() + "/lumora-viewer/user.reg"));
    }

private:
    // Waits for the dialog, checks its inner size and keeps a screenshot of it.
    XWindowId dialog(XProgram& viewer, const QString& title, QSize size)
    {
        const auto found = x_.waitForWindows(viewer.pid(), title, e2e::timeoutMs);
        [&] { QVERIFY2(!found.empty(), qPrintable(title)); }();
        if (found.empty())
            return 0;
        const auto shell = x_.runTool(
            "xdotool", { "getwindowgeometry", "--shell", QString::number(found.front()) });
        [&] {
            QVERIFY(shell);
            QVERIFY2(shell->contains(QString("WIDTH=%1\n").arg(size.width()))
                    && shell->contains(QString("HEIGHT=%1\n").arg(size.height())),
                qPrintable(*shell));
        }();
        QTest::qWait(300); // painted
        QString name = title;
        name.remove(QRegularExpression("[^A-Za-z]"));
        x_.screenshot(shots + "dialog-" + name + ".png", found.front());
        return found.front();
    }

    bool waitGone(XProgram& viewer, const QString& title)
    {
        for (int i = 0; i < e2e::timeoutMs / 50; ++i) {
            if (x_.windows(viewer.pid(), title).empty())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    XSession x_;
};

QTEST_GUILESS_MAIN(E2eDialogs)
#include "tst_e2e_dialogs.moc"
