// SPDX-License-Identifier: GPL-2.0-or-later
// End to end: both slideshows play a folder of every format on a real X server with a window
// manager, to the finished banner. The full-screen show draws its labels, pauses on a click
// with the option window above it and goes on from there in front; the window-mode show
// names each picture in the title and pauses with its own menu bar.

#include "app/banners.h"
#include "app/settings/Registry.h"
#include "tests/e2e/xharness.h"
#include "tests/support/e2e.h"
#include "tests/support/testhome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

using e2e::shots;
using e2e::timeoutMs;
using e2e::titlePrefix;

const QString fixtures = QStringLiteral(LUMORA_SOURCE_DIR "/tests/picture/fixtures/");

void setting(const char* name, const QString& value)
{
    Registry::WriteRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, name, value);
}

// A folder with a picture of each format, in the order the lists show them.
QStringList writePictures(const QString& folder)
{
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(QColor(200, 60, 40));
    QPainter(&photo).fillRect(100, 50, 400, 300, QColor(240, 240, 200));
    photo.save(folder + "/a.bmp");
    photo.save(folder + "/e.jpg", "JPEG");
    photo.scaled(48, 48).save(folder + "/f.ico", "ICO");
    const struct
    {
        const char* fixture;
        const char* name;
    } copies[] = { { "bmp-pal8-127x64.bmp", "b.dib" }, { "bmp-rle8-127x64.bmp", "c.rle" },
        { "gif-animated-100x50.gif", "d.gif" }, { "cur-32x32.cur", "g.cur" },
        { "metafile/placeable.wmf", "h.wmf" }, { "metafile/frame.emf", "i.emf" } };
    for (const auto& c : copies)
        QFile::copy(fixtures + c.fixture, folder + "/" + c.name);
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// How far `part` is from the screenshot at `at`: the mean difference of its channels.
double difference(const QImage& shot, const QImage& part, QPoint at)
{
    double sum = 0;
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const QRgb a = shot.pixel(at.x() + x, at.y() + y), b = part.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                + std::abs(qBlue(a) - qBlue(b));
        }
    }
    return sum / (3.0 * part.width() * part.height());
}

// The best match of `part` at the pane's top-left corner in a screenshot of the main window,
// below a menu bar whose height depends on the font.
double bestMatchInPane(const QImage& shot, const QImage& part)
{
    double best = 255;
    for (int menuBar = 10; menuBar <= 45; ++menuBar) {
        for (int x = 160; x <= 164; ++x) {
            const QPoint at(x, menuBar + 2);
            if (QRect(at, part.size()).intersected(shot.rect()) == QRect(at, part.size()))
                best = std::min(best, difference(shot, part, at));
        }
    }
    return best;
}

// Whether the screen shows pure green lettering in the rectangle.
bool greenLettering(const QImage& shot, QRect area)
{
    int green = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            green += c.green() > 180 && c.red() < 90 && c.blue() < 90 ? 1 : 0;
        }
    }
    return green >= 10;
}

} // namespace

class E2eSlideshow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(viewerPath), qPrintable("not built: " + viewerPath));
        QVERIFY(QDir().mkpath(shots));
        const QString error = session_.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void cleanupTestCase() { session_.stop(); }

    void fullScreenShow()
    {
        TestHome home;
        const QString folder = home.path() + "/pics";
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(writePictures(folder).size(), 9);
        setting("Speed", "300");
        for (const char* label : { "Locate", "FileSize", "ImageSize" })
            setting(label, "1");
        auto viewer = session_.launch(viewerPath, {}, folder);
        const XWindowId main = mainWindow(*viewer, folder);
        QVERIFY(main != 0);

        QVERIFY(session_.pressKeys(main, { "F2" }));
        const auto shows = session_.waitForWindows(viewer->pid(), "^Form6$", timeoutMs);
        QCOMPARE(shows.size(), size_t(1));
        QTest::qWait(1000); // a few slides on
        const QImage running = screen(shots + "e2e-slideshow-fullscreen.png");
        QCOMPARE(running.size(), QSize(1280, 1024));
        QVERIFY(greenLettering(running, QRect(0, 0, 377, 17))); // the path
        QVERIFY(greenLettering(running, QRect(384, 0, 89, 17))); // the pixel size
        QVERIFY(greenLettering(running, QRect(480, 0, 81, 17))); // the file size

        // A click pauses: the option window, above the show.
        QVERIFY(session_.click(shows.front(), 640, 900));
        const auto options
            = session_.waitForWindows(viewer->pid(), "^Lumora Viewer - Option$", timeoutMs);
        QCOMPARE(options.size(), size_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(above(options.front()), timeoutMs);
        QVERIFY(!above(session_.windows(viewer->pid(), "^Form6$").front()));
        QTest::qWait(300);
        screen(shots + "e2e-slideshow-option.png");
        QVERIFY2(session_.windows(viewer->pid(), "^Form6$").size() == 1, "the show went on");

        // Continue, from the keyboard: the option window goes, the show is in front now and
        // plays to its end.
        QVERIFY(session_.pressKeys(options.front(), { "Tab", "space" }));
        QTRY_VERIFY_WITH_TIMEOUT(
            session_.windows(viewer->pid(), "^Lumora Viewer - Option$").empty(), timeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(shownAbove(*viewer, "^Form6$"), timeoutMs);
        QTest::qWait(400);
        const QImage continued = screen(shots + "e2e-slideshow-continued.png");
        QVERIFY2(greenLettering(continued, QRect(0, 0, 377, 17)), "not full screen after Continue");
        QTRY_VERIFY_WITH_TIMEOUT(session_.windows(viewer->pid(), "^Form6$").empty(), timeoutMs);
        finishedBannerShows(main, folder, "e2e-slideshow-fullscreen-finished.png");
    }

    // At the optimised speed each slide waits until the one before was drawn, but only while
    // the show's window is on the screen: minimised, it draws nothing, and the show still
    // runs to its end.
    void minimisedOptimisedShowRunsToTheEnd()
    {
        TestHome home;
        const QString folder = home.path() + "/pics";
        QVERIFY(QDir().mkpath(folder));
        QImage photo(1600, 1200, QImage::Format_RGB32);
        for (int i = 0; i < 60; ++i) {
            photo.fill(QColor::fromHsv(i * 6, 200, 220));
            QVERIFY(photo.save(folder + QString("/p%1.jpg").arg(i, 2, 10, QChar('0')), "JPEG"));
        }
        setting("Speed", "1");
        auto viewer = session_.launch(viewerPath, {}, folder);
        const XWindowId main = mainWindow(*viewer, folder);
        QVERIFY(main != 0);

        QVERIFY(session_.pressKeys(main, { "F2" }));
        const auto shows = session_.waitForWindows(viewer->pid(), "^Form6$", timeoutMs);
        QCOMPARE(shows.size(), size_t(1));
        QVERIFY(session_.runTool("xdotool", { "windowminimize", QString::number(shows.front()) }));
        // The window manager takes a moment; the show is still running then.
        const auto minimised = [&] {
            const auto state = session_.runTool(
                "xprop", { "-id", QString::number(shows.front()), "_NET_WM_STATE" });
            return state && state->contains("_NET_WM_STATE_HIDDEN");
        };
        QTRY_VERIFY_WITH_TIMEOUT(minimised(), 5000);
        const auto showLeft = [&] {
            return session_
                .runTool("xdotool",
                    { "search", "--all", "--pid", QString::number(viewer->pid()), "--name",
                        "^Form6$" })
                .has_value();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!showLeft(), timeoutMs);
        finishedBannerShows(main, folder, "e2e-slideshow-minimised-finished.png");
    }

    void windowModeShow()
    {
        TestHome home;
        const QString folder = home.path() + "/pics";
        QVERIFY(QDir().mkpath(folder));
        const QStringList names = writePictures(folder);
        setting("Speed", "300");
        auto viewer = session_.launch(viewerPath, {}, folder);
        const XWindowId main = mainWindow(*viewer, folder);
        QVERIFY(main != 0);

        // Each picture names itself in the title; Alt+P pauses on the third.
        QVERIFY(session_.pressKeys(main, { "F3" }));
        QStringList titles;
        const auto follow = [&](int until) {
            const QDeadlineTimer deadline(timeoutMs);
            while (titles.size() < until && !deadline.hasExpired()) {
                const QString title = session_.windowName(main).value_or(QString());
                const QString shown = title.mid(titlePrefix.size());
                if (title.startsWith(titlePrefix) && shown.startsWith(folder + "/")
                    && (titles.isEmpty() || titles.last() != shown))
                    titles << shown;
                QTest::qWait(20);
            }
        };
        follow(3);
        QVERIFY(session_.typeKeys({ "alt+p" }));
        QTest::qWait(1000);
        const QString paused = session_.windowName(main).value_or(QString());
        session_.screenshot(shots + "e2e-slideshow-window-paused.png", main);
        QTest::qWait(700);
        QCOMPARE(session_.windowName(main).value_or(QString()), paused);

        QVERIFY(session_.typeKeys({ "alt+r" }));
        follow(names.size());
        QStringList expected;
        for (const QString& name : names)
            expected << folder + "/" + name;
        QCOMPARE(titles, expected);
        QTRY_COMPARE_WITH_TIMEOUT(
            session_.windowName(main), std::optional(titlePrefix + folder), timeoutMs);
        finishedBannerShows(main, folder, "e2e-slideshow-window-finished.png");
    }

    // The show's window stays out of the task bar and the window switcher, also once Continue
    // has put it in front (which gives it a new native window). The window manager's close
    // request (Alt+F4) and Esc pause it, as a click does.
    void closeRequestPauses()
    {
        TestHome home;
        const QString folder = home.path() + "/pics";
        QVERIFY(QDir().mkpath(folder));
        writePictures(folder);
        setting("Speed", "5500");
        auto viewer = session_.launch(viewerPath, {}, folder);
        const XWindowId main = mainWindow(*viewer, folder);
        QVERIFY(main != 0);
        QVERIFY(session_.pressKeys(main, { "F2" }));
        for (const char* key : { "alt+F4", "Escape" }) {
            // After the first Continue the show is in front, in a new native window.
            if (key != QString("alt+F4"))
                QTRY_VERIFY_WITH_TIMEOUT(shownAbove(*viewer, "^Form6$"), timeoutMs);
            const auto shows = session_.waitForWindows(viewer->pid(), "^Form6$", timeoutMs);
            QCOMPARE(shows.size(), size_t(1));
            const auto states = session_.windowStates(shows.front());
            QVERIFY(states);
            for (const char* state : { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                     "_NET_WM_STATE_FULLSCREEN" })
                QVERIFY2(states->contains(state), qPrintable(key + (": " + *states)));
            QVERIFY(session_.pressKeys(shows.front(), { key }));
            const auto options
                = session_.waitForWindows(viewer->pid(), "^Lumora Viewer - Option$", timeoutMs);
            QVERIFY2(options.size() == 1, key);
            QCOMPARE(session_.windows(viewer->pid(), "^Form6$").size(), size_t(1));
            QVERIFY(session_.pressKeys(options.front(), { "alt+o" })); // Continue
            QTRY_VERIFY_WITH_TIMEOUT(
                session_.windows(viewer->pid(), "^Lumora Viewer - Option$").empty(), timeoutMs);
        }
    }

    // Pictures too thin to cover a pixel once fitted (3000 x 1 on the 1280 pixels of the screen,
    // 1000 x 1 in the pane) have nothing to draw: each show passes them and plays to its end.
    void thinPicturesPlayToTheEnd_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("full screen") << "F2";
        QTest::newRow("window mode") << "F3";
    }
    void thinPicturesPlayToTheEnd()
    {
        QFETCH(QString, key);
        TestHome home;
        const QString folder = home.path() + "/pics";
        QVERIFY(QDir().mkpath(folder));
        QImage thin(3000, 1, QImage::Format_RGB32);
        thin.fill(Qt::white);
        const QImage small = thin.copy(0, 0, 40, 1).scaled(40, 30);
        // Each after one that is drawn, on a window that is on the screen by then.
        QVERIFY(small.save(folder + "/a.bmp"));
        QVERIFY(thin.save(folder + "/b.bmp"));
        QVERIFY(thin.copy(0, 0, 1000, 1).save(folder + "/c.bmp"));
        QVERIFY(small.save(folder + "/d.bmp"));
        setting("Speed", "300");
        auto viewer = session_.launch(viewerPath, {}, folder);
        const XWindowId main = mainWindow(*viewer, folder);
        QVERIFY(main != 0);

        // Either show ends within two seconds, with the finished banner in place of the select
        // banner that was there before.
        QVERIFY(session_.pressKeys(main, { key }));
        QTest::qWait(500);
        QTRY_VERIFY_WITH_TIMEOUT(session_.windows(viewer->pid(), "^Form6$").empty(), timeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            session_.windowName(main), std::optional(titlePrefix + folder), timeoutMs);
        finishedBannerShows(main, folder, "e2e-slideshow-thin-" + key + ".png");
    }

private:
    // The viewer's main window once start-up has named the folder in its title; 0 if none.
    XWindowId mainWindow(const XProgram& viewer, const QString& folder) const
    {
        const auto windows
            = session_.waitForWindows(viewer.pid(), "^Lumora Viewer 99  - ", timeoutMs);
        const QDeadlineTimer deadline(timeoutMs);
        while (!windows.empty() && !deadline.hasExpired()) {
            if (session_.windowName(windows.front()) == std::optional(titlePrefix + folder))
                return windows.front();
            QTest::qWait(50);
        }
        return 0;
    }

    QImage screen(const QString& path)
    {
        session_.screenshot(path);
        return QImage(path);
    }

    // Whether the window manager keeps the window above the others.
    bool above(XWindowId window) const
    {
        const auto state = session_.windowStates(window);
        return state && state->contains("_NET_WM_STATE_ABOVE");
    }
    // The same for the window of that title, which a change of the state recreates.
    bool shownAbove(const XProgram& viewer, const QString& title) const
    {
        const auto windows = session_.windows(viewer.pid(), title);
        return !windows.empty() && above(windows.front());
    }

    // The main window names its folder again and shows the finished banner, not the select
    // banner the folder refresh put there.
    void finishedBannerShows(XWindowId main, const QString& folder, const QString& shot)
    {
        QCOMPARE(session_.windowName(main), std::optional(titlePrefix + folder));
        QTest::qWait(300);
        QVERIFY(session_.screenshot(shots + shot, main));
        const QImage window(shots + shot);
        const double finished = bestMatchInPane(window, bannerImage(Banner::Finished));
        const double select = bestMatchInPane(window, bannerImage(Banner::Select));
        QVERIFY2(finished < 12 && finished < select / 2,
            qPrintable(QString("finished %1, select %2").arg(finished).arg(select)));
    }

    XSession session_;
};

// The test draws the banners it looks for, off the screen; the viewer runs on the X server.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    E2eSlideshow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_slideshow.moc"
