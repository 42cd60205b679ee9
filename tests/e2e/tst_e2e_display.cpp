// SPDX-License-Identifier: GPL-2.0-or-later
// End to end: how a picture reaches the screen of the real window. One that takes seconds to
// load (a metafile, drawn by a helper that takes its time) leaves the window drawn while it
// loads, and a key pressed
// meanwhile is applied once it is shown, not lost and not in the middle of the load. On a
// screen scaled to twice the density (QT_SCALE_FACTOR=2) one-pixel stripes shrunk into the
// pane reach the screen as stripes, not grey.

#include "tests/e2e/viewer_window.h"
#include "tests/e2e/xharness.h"
#include "tests/support/e2e.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <optional>

namespace {

using e2e::timeoutMs;
using e2e::titlePrefix;

// The share of pixels in which two pictures of one window differ clearly.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40;
    return double(differing) / (qint64(a.width()) * a.height());
}

// The longest run of neighbouring pixels along one row that go black, white, black, ...
int longestStripes(const QImage& shot)
{
    int longest = 0;
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 1; x < shot.width(); ++x) {
            const int a = qGray(shot.pixel(x - 1, y)), b = qGray(shot.pixel(x, y));
            const bool stripe = (a < 60 && b > 195) || (a > 195 && b < 60);
            run = stripe ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

} // namespace

class E2eDisplay : public QObject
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

    void slowPictureKeepsTheWindowDrawnAndItsKeys()
    {
        TestHome home;
        const QString folder = home.path() + "/pics";
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : { "a.bmp", "c.bmp" }) {
            QImage small(40, 30, QImage::Format_RGB32);
            small.fill(Qt::darkCyan);
            QVERIFY(small.save(folder + '/' + name));
        }
        QVERIFY(QFile::copy(METAFILE_FIXTURES "/frame.emf", folder + "/b.emf"));
        // The viewer beside a metafile helper that waits three seconds before it draws.
        const QString bin = home.path() + "/bin";
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(viewerPath, bin + "/lumora-viewer"));
        QVERIFY(QFile::copy(FAULTY_HELPER, bin + "/lumora-metafile"));
        qputenv("LUMORA_METAFILE_TEST_FAULT", "slow");
        auto viewer = session_.launch(bin + "/lumora-viewer", {}, folder);
        qunsetenv("LUMORA_METAFILE_TEST_FAULT");
        const auto windows = session_.waitForWindows(viewer->pid(), e2e::mainWindow, timeoutMs);
        QCOMPARE(windows.size(), size_t(1));
        const XWindowId main = windows.front();
        const auto titleIs = [&](const QString& name) {
            return session_.windowName(main) == std::optional(titlePrefix + folder + '/' + name);
        };
        QVERIFY(e2e::showFirstFile(session_, main, folder + "/a.bmp"));
        const QString before = QDir(home.path()).filePath("before.png");
        const QString during = QDir(home.path()).filePath("during.png");
        QVERIFY(session_.screenshot(before, main));

        // Down to the metafile, and Down again at once, while it loads.
        QVERIFY(session_.typeKeys({ "Down", "Down" }));
        // Hidden and shown again while it loads: it draws itself anew.
        QVERIFY(session_.runTool("xdotool", { "windowunmap", "--sync", QString::number(main) }));
        QVERIFY(session_.runTool("xdotool", { "windowmap", "--sync", QString::number(main) }));
        QTest::qWait(300);
        QVERIFY(session_.screenshot(during, main));
        // Neither shown nor moved on from before it has loaded.
        QVERIFY2(titleIs("a.bmp"), qPrintable(session_.windowName(main).value_or("(no title)")));
        QDir().mkpath(LUMORA_BUILD_DIR "/screenshots");
        QFile::remove(LUMORA_BUILD_DIR "/screenshots/e2e-busy.png");
        QFile::copy(during, LUMORA_BUILD_DIR "/screenshots/e2e-busy.png");
        QVERIFY2(differingShare(QImage(before), QImage(during)) < 0.2,
            "the window was not drawn while the picture loaded");

        // Shown, then the second Down moves on from it.
        QTRY_VERIFY2_WITH_TIMEOUT(titleIs("c.bmp"),
            qPrintable(session_.windowName(main).value_or("(no title)")), timeoutMs);
        viewer->kill();
    }

    void stripesStaySharp()
    {
        TestHome home;
        const QString folder = home.path() + "/pics";
        QVERIFY(QDir().mkpath(folder));
        // Shrunk by half into the 449 x 385 fit box: one picture pixel to one screen pixel.
        QImage stripes(898, 770, QImage::Format_RGB32);
        for (int y = 0; y < stripes.height(); ++y)
            for (int x = 0; x < stripes.width(); ++x)
                stripes.setPixel(x, y, x % 2 ? 0xffffffffu : 0xff000000u);
        const QString path = folder + "/stripes.bmp";
        QVERIFY(stripes.save(path));

        qputenv("QT_SCALE_FACTOR", "2");
        auto viewer = session_.launch(viewerPath, { path }, folder);
        qunsetenv("QT_SCALE_FACTOR");
        const auto windows = session_.waitForWindows(
            viewer->pid(), "^Lumora Viewer 99  - .*stripes\\.bmp$", timeoutMs);
        QCOMPARE(windows.size(), size_t(1));
        QTest::qWait(500); // drawn
        const QString shot = LUMORA_BUILD_DIR "/screenshots/e2e-hidpi.png";
        QDir().mkpath(LUMORA_BUILD_DIR "/screenshots");
        QVERIFY(session_.screenshot(shot, windows.front()));
        const int longest = longestStripes(QImage(shot));
        QVERIFY2(longest > 800, qPrintable(QString("stripes over %1 pixels only").arg(longest)));
        viewer->kill();
    }

private:
    XSession session_;
};

QTEST_GUILESS_MAIN(E2eDisplay)
#include "tst_e2e_display.moc"
