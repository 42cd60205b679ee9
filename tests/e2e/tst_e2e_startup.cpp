// SPDX-License-Identifier: GPL-2.0-or-later
// End to end: the built viewer on a real X server with a window manager. Start-up names the
// working folder in the title (the home folder when the working folder is gone), a second copy is
// refused while the first runs on (its window brought forward), a copy that was killed does not
// block the next start, "Exit" ends the program, and a file given to a later start, even one at
// the same instant or while the first shows a message, is shown by the running copy.

#include "tests/e2e/xharness.h"
#include "tests/support/e2e.h"
#include "tests/support/testhome.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTest>

#include <optional>

namespace {

using e2e::anyWindow;
using e2e::messageBox;
using e2e::titlePrefix;

constexpr int exitTimeoutMs = 10000;

// The main window as start-up leaves it: its id, and its title (the last one read, when
// start-up never put a folder in it).
struct MainWindow
{
    std::optional<XWindowId> id;
    QString title;
};

} // namespace

class E2eStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void titleNamesWorkingFolder();
    void picturesLibrariesWaitForAPicture();
    void startsInRemovedFolder();
    void secondCopyIsRefused();
    void killedCopyDoesNotBlockStart();
    void exitEndsProgram_data();
    void exitEndsProgram();
    void startsAtTheSameInstantShowTheSecondFile();
    void fileHandedOverWhileTheFirstShowsABox_data();
    void fileHandedOverWhileTheFirstShowsABox();
    void plainSecondStartBringsTheWindowForward();

private:
    // Starts a viewer in the working folder; it runs until the test's clean-up.
    XProgram& startViewer(const QStringList& arguments = {});
    // A small picture `name` in a folder of its own under the working folder; its path.
    QString picture(const QString& folder, const QString& name);
    // Waits until the viewer's main window shows the file at `path`.
    bool waitForShown(const XProgram& viewer, const QString& path);
    // Waits for the viewer's main window and for start-up to put a folder into its title.
    MainWindow waitForMainWindow(const XProgram& viewer);

    XSession session_;
    std::optional<TestHome> home_;
    QString workingDir_;
    std::vector<std::unique_ptr<XProgram>> viewers_;
};

void E2eStartup::initTestCase()
{
    QVERIFY2(QFile::exists(viewerPath), qPrintable("not built: " + viewerPath));
    const QString error = session_.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void E2eStartup::init()
{
    // A fresh home, settings and lock-file folder for each test; the working folder has a
    // blank and letters beyond ASCII, as a person's folders do.
    home_.emplace();
    workingDir_ = home_->path() + "/Pictures 99 été";
    QVERIFY(QDir().mkpath(workingDir_));
    workingDir_ = QDir(workingDir_).canonicalPath();
}

void E2eStartup::cleanup()
{
    if (QTest::currentTestFailed()) {
        const QString dir = LUMORA_BUILD_DIR "/screenshots";
        QDir().mkpath(dir);
        const QString path = dir + "/e2e-" + QTest::currentTestFunction() + '-'
            + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".png";
        if (session_.screenshot(path))
            qInfo("screen at the failure: %s", qPrintable(path));
    }
    viewers_.clear();
    home_.reset();
}

void E2eStartup::cleanupTestCase()
{
    session_.stop();
}

XProgram& E2eStartup::startViewer(const QStringList& arguments)
{
    return *viewers_.emplace_back(session_.launch(viewerPath, arguments, workingDir_));
}

QString E2eStartup::picture(const QString& folder, const QString& name)
{
    const QString dir = workingDir_ + '/' + folder;
    QDir().mkpath(dir);
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(dir + '/' + name, "BMP");
    return dir + '/' + name;
}

bool E2eStartup::waitForShown(const XProgram& viewer, const QString& path)
{
    const QDeadlineTimer deadline(e2e::timeoutMs);
    while (!deadline.hasExpired()) {
        for (const XWindowId id : session_.windows(viewer.pid(), anyWindow))
            if (session_.windowName(id) == titlePrefix + path)
                return true;
        QTest::qWait(50);
    }
    return false;
}

MainWindow E2eStartup::waitForMainWindow(const XProgram& viewer)
{
    MainWindow found;
    const QDeadlineTimer deadline(e2e::timeoutMs);
    while (viewer.isRunning() && !deadline.hasExpired()) {
        for (const XWindowId id : session_.windows(viewer.pid(), anyWindow)) {
            const auto title = session_.windowName(id);
            if (!title || *title == "Lumora Viewer 99")
                continue;
            found = { id, *title };
            if (title->startsWith(titlePrefix))
                return found;
        }
        QTest::qWait(50);
    }
    return found;
}

void E2eStartup::titleNamesWorkingFolder()
{
    const MainWindow window = waitForMainWindow(startViewer());
    QVERIFY2(window.id, "no main window");
    QCOMPARE(window.title, titlePrefix + workingDir_);
}

// libjpeg and giflib are loaded when a picture needs them, not with the program.
void E2eStartup::picturesLibrariesWaitForAPicture()
{
    const XProgram& viewer = startViewer();
    QVERIFY2(waitForMainWindow(viewer).id, "no main window");
    QFile maps(QStringLiteral("/proc/%1/maps").arg(viewer.pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libQt6Widgets"));
    QVERIFY2(!mapped.contains("/libjpeg.so"), "libjpeg loaded at start");
    QVERIFY2(!mapped.contains("/libgif.so"), "giflib loaded at start");
}

void E2eStartup::startsInRemovedFolder()
{
    // "mkdir x; cd x; rmdir ../x; lumora-viewer": the window opens at the home folder and the
    // program goes on.
    const QString gone = home_->path() + "/x";
    QVERIFY(QDir().mkpath(gone));
    XProgram& viewer = *viewers_.emplace_back(session_.launch("/bin/sh",
        { "-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\"", "sh", gone, viewerPath },
        home_->path()));
    const MainWindow window = waitForMainWindow(viewer);
    QVERIFY2(window.id, "no main window");
    QCOMPARE(window.title, titlePrefix + home_->path());
    QVERIFY(!QFileInfo::exists(gone));
    QTest::qWait(200);
    QVERIFY2(viewer.isRunning(), "the viewer ended");
    QVERIFY(session_.windows(viewer.pid(), messageBox).empty());
}

void E2eStartup::secondCopyIsRefused()
{
    XProgram& first = startViewer();
    const MainWindow firstWindow = waitForMainWindow(first);
    QVERIFY2(firstWindow.id, "the first copy shows no main window");
    QVERIFY2(firstWindow.title.startsWith(titlePrefix), qPrintable(firstWindow.title));

    XProgram& second = startViewer();
    const auto boxes = session_.waitForWindows(second.pid(), messageBox, e2e::timeoutMs);
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(session_.windows(second.pid(), anyWindow), boxes);

    QVERIFY(session_.pressKeys(boxes.front(), { "Return" }));
    QVERIFY2(second.waitForExit(exitTimeoutMs), "the second copy did not end after OK");
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);

    QVERIFY2(first.isRunning(), "the first copy ended too");
    QCOMPARE(session_.windows(first.pid(), anyWindow), std::vector { *firstWindow.id });
    QCOMPARE(session_.windowName(*firstWindow.id), std::optional(firstWindow.title));
}

void E2eStartup::killedCopyDoesNotBlockStart()
{
    // A crashed copy leaves its lock file behind; the next start takes it over.
    XProgram& crashed = startViewer();
    QVERIFY2(waitForMainWindow(crashed).id, "the first copy shows no main window");
    crashed.kill();

    XProgram& next = startViewer();
    const MainWindow window = waitForMainWindow(next);
    QVERIFY2(window.id, "the next copy shows no main window");
    QCOMPARE(window.title, titlePrefix + workingDir_);
    QVERIFY(session_.windows(next.pid(), messageBox).empty());
}

void E2eStartup::exitEndsProgram_data()
{
    QTest::addColumn<bool>("clickMenu");
    // Either way the File menu opens, and Up wraps round to its last item, "Exit".
    QTest::newRow("keyboard: Alt+F, Up, Return") << false;
    QTest::newRow("mouse on File, then Up, Return") << true;
}

void E2eStartup::exitEndsProgram()
{
    QFETCH(const bool, clickMenu);
    XProgram& viewer = startViewer();
    const MainWindow window = waitForMainWindow(viewer);
    QVERIFY2(window.id, "no main window");
    if (clickMenu) {
        // "File" is the first title of the menu bar, at the window's top left.
        QVERIFY(session_.click(*window.id, 15, 10));
        QVERIFY(session_.typeKeys({ "Up", "Return" }));
    } else {
        QVERIFY(session_.pressKeys(*window.id, { "alt+f", "Up", "Return" }));
    }
    QVERIFY2(viewer.waitForExit(exitTimeoutMs), "the viewer did not end after Exit");
}

void E2eStartup::startsAtTheSameInstantShowTheSecondFile()
{
    // Either start may win the lock: the other hands its file over and ends, and the winner
    // shows that file. A few rounds, since the race differs each time.
    const QStringList files = { picture("A", "a.bmp"), picture("B", "b.bmp") };
    for (int round = 0; round < 3; ++round) {
        XProgram& first = startViewer({ files[0] });
        XProgram& second = startViewer({ files[1] });
        const QDeadlineTimer deadline(e2e::timeoutMs);
        while (first.isRunning() && second.isRunning() && !deadline.hasExpired())
            QTest::qWait(20);
        const bool firstEnded = !first.isRunning();
        XProgram& ended = firstEnded ? first : second;
        XProgram& running = firstEnded ? second : first;
        QVERIFY2(ended.waitForExit(exitTimeoutMs), "both copies still run");
        QCOMPARE(ended.process().exitCode(), 0);
        QVERIFY2(
            waitForShown(running, files[firstEnded ? 0 : 1]), qPrintable(QString::number(round)));
        QVERIFY(session_.windows(running.pid(), messageBox).empty());
        viewers_.clear();
    }
}

void E2eStartup::fileHandedOverWhileTheFirstShowsABox_data()
{
    QTest::addColumn<QString>("firstArgument");
    QTest::newRow("first's path does not exist") << "no-such-file.bmp";
    QTest::newRow("first's file is broken") << "broken";
}

void E2eStartup::fileHandedOverWhileTheFirstShowsABox()
{
    QFETCH(QString, firstArgument);
    if (firstArgument == "broken") {
        firstArgument = picture("A", "broken.bmp");
        QFile file(firstArgument);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("BM not a bitmap at all");
    }
    const QString file = picture("B", "b.bmp");
    XProgram& first = startViewer({ firstArgument });
    const auto boxes
        = session_.waitForWindows(first.pid(), "^Lumora Viewer( 99)?$", e2e::timeoutMs);
    QCOMPARE(boxes.size(), size_t(1));

    XProgram& second = startViewer({ file });
    QVERIFY2(second.waitForExit(exitTimeoutMs), "the second start did not hand its file over");
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(session_.pressKeys(boxes.front(), { "Return" }));
    QVERIFY(waitForShown(first, file));
}

void E2eStartup::plainSecondStartBringsTheWindowForward()
{
    XProgram& first = startViewer();
    const MainWindow window = waitForMainWindow(first);
    QVERIFY(window.id);
    QVERIFY(
        session_.runTool("xdotool", { "windowminimize", "--sync", QString::number(*window.id) }));

    // Its message still tells that the program runs; the window is back meanwhile.
    XProgram& second = startViewer();
    const auto boxes = session_.waitForWindows(second.pid(), messageBox, e2e::timeoutMs);
    QCOMPARE(boxes.size(), size_t(1));
    QTRY_VERIFY_WITH_TIMEOUT(
        session_.runTool("xprop", { "-id", QString::number(*window.id), "WM_STATE" })
            .value_or("")
            .contains("Normal"),
        e2e::timeoutMs);
    QVERIFY(session_.pressKeys(boxes.front(), { "Return" }));
    QVERIFY(second.waitForExit(exitTimeoutMs));
}

QTEST_GUILESS_MAIN(E2eStartup)
#include "tst_e2e_startup.moc"
