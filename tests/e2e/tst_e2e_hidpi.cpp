// End to end: on a screen scaled to twice the density (QT_SCALE_FACTOR=2), a picture of
// one-pixel stripes shrunk into the pane reaches the screen as stripes, not grey.

#include "tests/e2e/xharness.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <optional>

namespace {

constexpr int timeoutMs = 20000;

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

class E2eHiDpi : public QObject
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

QTEST_GUILESS_MAIN(E2eHiDpi)
#include "tst_e2e_hidpi.moc"
