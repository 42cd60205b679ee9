// End to end: a picture that takes seconds to load (a metafile of many lines) leaves the real
// window drawn while it loads, and a key pressed meanwhile is applied once the picture is
// shown, not lost and not in the middle of the load.

#include "tests/e2e/xharness.h"
#include "tests/support/testhome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTest>

#include <optional>

namespace {

constexpr int timeoutMs = 20000;
const QString titlePrefix = QStringLiteral("Lumora Viewer 99  - ");
// The File list's first row, in the window's client area, below the menu bar.
constexpr int firstFileX = 30;
constexpr int firstFileY = 207;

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

} // namespace

class E2eBusy : public QObject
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
        // Seconds to draw: the benchmark's metafile of many lines.
        QProcess make;
        make.start(LUMORA_BUILD_DIR "/lumora-bench",
            { "make-emf", folder + "/b.emf", QStringLiteral("100000") });
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);

        auto viewer = session_.launch(viewerPath, {}, folder);
        const auto windows
            = session_.waitForWindows(viewer->pid(), "^Lumora Viewer 99  - ", timeoutMs);
        QCOMPARE(windows.size(), size_t(1));
        const XWindowId main = windows.front();
        const auto titleIs = [&](const QString& name) {
            return session_.windowName(main) == std::optional(titlePrefix + folder + '/' + name);
        };
        // The menu bar's height depends on the font: find the first row by trying down.
        bool shown = false;
        for (int menuBar = 18; menuBar <= 32 && !shown; menuBar += 7) {
            QVERIFY(session_.click(main, firstFileX, menuBar + firstFileY));
            const QDeadlineTimer deadline(2000);
            while (!shown && !deadline.hasExpired()) {
                shown = titleIs("a.bmp");
                QTest::qWait(50);
            }
        }
        QVERIFY2(shown, qPrintable(session_.windowName(main).value_or("(no title)")));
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
        QTRY_VERIFY_WITH_TIMEOUT(titleIs("c.bmp"), 30000);
        viewer->kill();
    }

private:
    XSession session_;
};

QTEST_GUILESS_MAIN(E2eBusy)
#include "tst_e2e_busy.moc"
