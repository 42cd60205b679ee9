// SPDX-License-Identifier: GPL-2.0-or-later
// End to end: the system tray with a real XEmbed tray host (trayer) on Xvfb. The window goes
// to the tray from the menu and at start-up; a left press on the icon brings it back, a right
// or middle click and the pointer resting do nothing, a double click restores once. Without a
// tray host the window goes to the task bar (iconic) instead. It comes back where it was, and
// the windows that close while it is away leave the program running.

#include "tests/e2e/xharness.h"
#include "tests/e2e/xroot.h"
#include "tests/support/e2e.h"
#include "tests/support/testhome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include "app/settings/Registry.h"

namespace {

const QString mainWindow = QStringLiteral("^Lumora Viewer 99  - ");
// The icon's own window, which the tray host holds while the icon is shown; Qt names it after
// the program.
const QString iconName = QStringLiteral("lumora-viewer");

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

} // namespace

class E2eTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(viewerPath), qPrintable("not built: " + viewerPath));
        if (QStandardPaths::findExecutable("trayer").isEmpty())
            QSKIP("trayer is missing (scripts/install-deps.sh)");
        const QString error = x_.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // For the test's own look at the server.
        qputenv("DISPLAY", x_.display().toUtf8());
        qputenv("XAUTHORITY", x_.environment().value("XAUTHORITY").toUtf8());
    }

    void init()
    {
        home_.emplace();
        work_ = home_->path() + "/pictures";
        QVERIFY(QDir().mkpath(work_));
    }

    void cleanup()
    {
        viewer_.reset();
        trayer_.reset();
        home_.reset();
    }

    void leftPressBringsTheWindowBack()
    {
        startTrayer();
        const XWindowId window = startViewer();
        QVERIFY(x_.pressKeys(window, { "ctrl+m" }));
        QVERIFY(waitFor([&] { return visible(mainWindow).empty(); }));
        const XWindowId icon = waitForIcon();

        // Right, middle and resting do nothing: the window stays away, the icon stays.
        for (const QString button : { "3", "2" }) {
            QVERIFY(clickOn(icon, button));
            QTest::qWait(500);
            QVERIFY2(visible(mainWindow).empty(), qPrintable("button " + button));
            QCOMPARE(icons().size(), size_t(1));
        }
        QTest::qWait(1000);
        QVERIFY(visible(mainWindow).empty());

        QVERIFY(clickOn(icon, "1"));
        QVERIFY(waitFor([&] { return visible(mainWindow).size() == 1; }));
        QVERIFY(waitFor([&] { return icons().empty(); }));
        QVERIFY(viewer_->isRunning());
    }

    void doubleClickRestoresOnce()
    {
        startTrayer();
        const XWindowId window = startViewer();
        QVERIFY(x_.pressKeys(window, { "ctrl+m" }));
        QVERIFY(waitFor([&] { return visible(mainWindow).empty(); }));
        const XWindowId icon = waitForIcon();
        QVERIFY(clickOn(icon, "1", /*times=*/2));
        QVERIFY(waitFor([&] { return visible(mainWindow).size() == 1; }));
        QTest::qWait(500);
        QCOMPARE(visible(mainWindow).size(), size_t(1));
        QVERIFY(icons().empty());
        QVERIFY(viewer_->isRunning());
    }

    void startsInTheTray()
    {
        startTrayer();
        setTrayIconSetting();
        launchViewer();
        const XWindowId icon = waitForIcon();
        QVERIFY(visible(mainWindow).empty());
        QVERIFY(clickOn(icon, "1"));
        // The browser was filled by start-up while the window was away.
        QVERIFY(waitFor([&] { return visible(mainWindow).size() == 1; }));
        QCOMPARE(x_.windowName(visible(mainWindow).front()), "Lumora Viewer 99  - " + work_);
    }

    void comesBackWhereItWas()
    {
        startTrayer();
        const XWindowId window = startViewer();
        QVERIFY(x_.runTool(
            "xdotool", { "windowsize", "--sync", QString::number(window), "700", "480" }));
        QVERIFY(x_.runTool(
            "xdotool", { "windowmove", "--sync", QString::number(window), "137", "91" }));
        QTest::qWait(300);
        const auto before = geometry(window);
        QVERIFY(before);

        QVERIFY(x_.pressKeys(window, { "ctrl+m" }));
        QVERIFY(waitFor([&] { return visible(mainWindow).empty(); }));
        QVERIFY(clickOn(waitForIcon(), "1"));
        QVERIFY(waitFor([&] { return visible(mainWindow).size() == 1; }));
        QTest::qWait(300);
        const auto after = geometry(visible(mainWindow).front());
        QVERIFY(after);
        QCOMPARE(QRect(after->x, after->y, after->width, after->height),
            QRect(before->x, before->y, before->width, before->height));
    }

    void laterStartsAndTheTray()
    {
        // A plain later start says that the program runs and leaves the window in the tray,
        // where its icon brings it back; a start with a file brings it back to show the file.
        startTrayer();
        const XWindowId window = startViewer();
        QVERIFY(x_.pressKeys(window, { "ctrl+m" }));
        QVERIFY(waitFor([&] { return visible(mainWindow).empty(); }));
        waitForIcon();

        const auto plain = x_.launch(viewerPath, {}, work_);
        const auto boxes = x_.waitForWindows(plain->pid(), "^Lumora Viewer 99$", e2e::timeoutMs);
        QCOMPARE(boxes.size(), size_t(1));
        QVERIFY(x_.pressKeys(boxes.front(), { "Return" }));
        QVERIFY(plain->waitForExit(e2e::timeoutMs));
        QVERIFY(visible(mainWindow).empty());
        QCOMPARE(icons().size(), size_t(1));

        const auto withPath = x_.launch(viewerPath, { home_->path() }, work_);
        QVERIFY(withPath->waitForExit(e2e::timeoutMs));
        QCOMPARE(withPath->process().exitCode(), 0);
        QVERIFY(waitFor([&] { return visible(mainWindow).size() == 1; }));
        QVERIFY(icons().empty());
    }

    // A window of the program that closes while the main window is away in the tray leaves the
    // program running, with its icon.
    void windowsCloseWhileInTheTray_data()
    {
        QTest::addColumn<QStringList>("openKeys");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("closeKeys");
        QTest::newRow("full-screen view, by its click")
            << QStringList { "ctrl+f" } << "^Form8$" << QStringList();
        QTest::newRow("Form10, by Cancel") << QStringList { "alt+f", "Down", "Right", "Return" }
                                           << "^Copy File From " << QStringList { "alt+c" };
    }
    void windowsCloseWhileInTheTray()
    {
        QFETCH(QStringList, openKeys);
        QFETCH(QString, name);
        QFETCH(QStringList, closeKeys);
        startTrayer();
        const XWindowId window = startViewer();
        QVERIFY(x_.pressKeys(window, openKeys));
        const auto opened = x_.waitForWindows(viewer_->pid(), name, e2e::timeoutMs);
        QCOMPARE(opened.size(), size_t(1));
        QVERIFY(x_.pressKeys(window, { "ctrl+m" }));
        QVERIFY(waitFor([&] { return visible(mainWindow).empty(); }));
        const XWindowId icon = waitForIcon();

        if (closeKeys.isEmpty())
            QVERIFY(x_.click(opened.front(), 30, 30));
        else
            QVERIFY(x_.pressKeys(opened.front(), closeKeys));
        QVERIFY(waitFor([&] { return visible(name).empty(); }));
        QVERIFY2(!viewer_->waitForExit(1000), "the viewer ended");
        QCOMPARE(icons().size(), size_t(1));
        QVERIFY(clickOn(icon, "1"));
        QVERIFY(waitFor([&] { return visible(mainWindow).size() == 1; }));
    }

    void withoutATrayTheTaskBar_data()
    {
        QTest::addColumn<bool>("atStartUp");
        QTest::newRow("from the menu") << false;
        QTest::newRow("at start-up") << true;
    }
    void withoutATrayTheTaskBar()
    {
        QFETCH(bool, atStartUp);
        if (atStartUp)
            setTrayIconSetting();
        launchViewer();
        if (!atStartUp) {
            const auto shown = x_.waitForWindows(viewer_->pid(), mainWindow, e2e::timeoutMs);
            QVERIFY(!shown.empty());
            QVERIFY(x_.pressKeys(shown.front(), { "ctrl+m" }));
        }
        // Iconic: in the task bar, where it can be brought back; no icon anywhere.
        QVERIFY(waitFor([&] {
            const auto all = windows(mainWindow);
            return all.size() == 1 && wmState(all.front()) == "Iconic";
        }));
        QVERIFY(icons().empty());
    }

private:
    void startTrayer()
    {
        trayer_ = x_.launch("trayer",
            { "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                "--SetDockType", "true", "--transparent", "false" },
            home_->path());
        // Up once it owns the tray's selection.
        QVERIFY(waitFor([] { return selectionOwned("_NET_SYSTEM_TRAY_S0"); }));
    }

    void setTrayIconSetting()
    {
        // Read by start-up from the hive file in the test's home.
        Registry::WriteRegString(
            Registry::HKEY_CURRENT_USER, Registry::settingsKey, "TrayIcon", "1");
    }

    void launchViewer() { viewer_ = x_.launch(viewerPath, {}, work_); }

    XWindowId startViewer()
    {
        launchViewer();
        const auto shown = x_.waitForWindows(viewer_->pid(), mainWindow, e2e::timeoutMs);
        [&] { QVERIFY(!shown.empty()); }();
        return shown.empty() ? 0 : shown.front();
    }

    XWindowId waitForIcon()
    {
        std::vector<XWindowId> shown;
        waitFor([&] { return (shown = icons()).size() == 1; });
        [&] { QCOMPARE(shown.size(), size_t(1)); }();
        return shown.empty() ? 0 : shown.front();
    }

    std::vector<XWindowId> visible(const QString& name) const
    {
        return x_.windows(viewer_->pid(), name);
    }

    // The icon's window: xdotool neither counts it as visible inside the tray host nor matches
    // its name, so it is told by the name it reads.
    std::vector<XWindowId> icons() const
    {
        std::vector<XWindowId> found;
        for (const XWindowId id : windows(".*"))
            if (x_.windowName(id) == iconName)
                found.push_back(id);
        return found;
    }

    // Mapped or not.
    std::vector<XWindowId> windows(const QString& name) const
    {
        std::vector<XWindowId> ids;
        const auto found = x_.runTool("xdotool",
            { "search", "--all", "--pid", QString::number(viewer_->pid()), "--name", name });
        for (const QString& line : found.value_or(QString()).split('\n', Qt::SkipEmptyParts))
            ids.push_back(line.trimmed().toULongLong());
        return ids;
    }

    QString wmState(XWindowId window) const
    {
        const QString state
            = x_.runTool("xprop", { "-id", QString::number(window), "WM_STATE" }).value_or("");
        return state.contains("Iconic") ? "Iconic" : state.contains("Normal") ? "Normal" : "";
    }

    std::optional<Geometry> geometry(XWindowId window) const
    {
        const auto shell
            = x_.runTool("xdotool", { "getwindowgeometry", "--shell", QString::number(window) });
        if (!shell)
            return std::nullopt;
        Geometry g;
        for (const QString& line : shell->split('\n', Qt::SkipEmptyParts)) {
            const auto [name, value]
                = std::pair(line.section('=', 0, 0), line.section('=', 1).toInt());
            if (name == "X")
                g.x = value;
            else if (name == "Y")
                g.y = value;
            else if (name == "WIDTH")
                g.width = value;
            else if (name == "HEIGHT")
                g.height = value;
        }
        return g;
    }

    // Clicks on the icon where the tray host shows it, as a person's pointer would.
    bool clickOn(XWindowId icon, const QString& button, int times = 1) const
    {
        const auto g = geometry(icon);
        if (!g)
            return false;
        return x_.runTool("xdotool",
                   { "mousemove", QString::number(g->x + g->width / 2),
                       QString::number(g->y + g->height / 2) })
            && x_.runTool("xdotool",
                { "click", "--repeat", QString::number(times), "--delay", "80", button });
    }

    static bool waitFor(const std::function<bool()>& condition)
    {
        const QDeadlineTimer deadline(e2e::timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    XSession x_;
    std::optional<TestHome> home_;
    QString work_;
    std::unique_ptr<XProgram> trayer_;
    std::unique_ptr<XProgram> viewer_;
};

QTEST_GUILESS_MAIN(E2eTray)
#include "tst_e2e_tray.moc"
