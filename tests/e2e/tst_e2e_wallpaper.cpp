// SPDX-License-Identifier: GPL-2.0-or-later
// End to end: "Set As Wallpaper..." in the real window on a bare X11 session (Xvfb with
// openbox, kept from resetting): the picture given on the command line becomes the root
// window's pixmap, tiled, and the root shows it wherever no window covers it.

#include "tests/e2e/xharness.h"
#include "tests/e2e/xroot.h"
#include "tests/support/e2e.h"
#include "tests/support/testhome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QThread>

namespace {

// 40 x 30 pixels in four coloured quarters, with a white top-left pixel.
QImage quarters()
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y,
                y < 15 ? (x < 20 ? qRgb(200, 0, 0) : qRgb(0, 180, 0))
                       : (x < 20 ? qRgb(0, 0, 220) : qRgb(230, 230, 0)));
    image.setPixel(0, 0, qRgb(255, 255, 255));
    return image;
}

} // namespace

class E2eWallpaper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(viewerPath), qPrintable("not built: " + viewerPath));
        const QString error = x_.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        qputenv("DISPLAY", x_.display().toUtf8());
        qputenv("XAUTHORITY", x_.environment().value("XAUTHORITY").toUtf8());
    }

    void tileFromTheMenu()
    {
        const TestHome home;
        const QString folder = home.path() + "/pictures";
        QVERIFY(QDir().mkpath(folder));
        const QString picture = folder + "/quarters.bmp";
        QVERIFY(quarters().save(picture, "BMP"));
        QCOMPARE(rootPixmaps()->rootPixmap, 0u);

        // No desktop named: the bare X11 session.
        qputenv("XDG_CURRENT_DESKTOP", "");
        qputenv("DESKTOP_SESSION", "");
        const auto viewer = x_.launch(viewerPath, { picture }, folder);
        const auto shown
            = x_.waitForWindows(viewer->pid(), "^Lumora Viewer 99  - .*quarters", e2e::timeoutMs);
        QVERIFY(!shown.empty());
        // View, up to its last item "Set As Wallpaper...", into it, "Tile...".
        QVERIFY(x_.pressKeys(shown.front(), { "alt+v", "Up", "Right", "Return" }));

        QDeadlineTimer deadline(e2e::timeoutMs);
        while (rootPixmaps()->rootPixmap == 0 && !deadline.hasExpired())
            QThread::msleep(50);
        const RootPixmaps pixmaps = rootPixmaps().value();
        QVERIFY(pixmaps.rootPixmap != 0);
        QCOMPARE(pixmaps.esetrootPixmap, pixmaps.rootPixmap);
        QCOMPARE(QFile(home.dataHome() + "/lumora-viewer/LMR.bmp").size(), QFile(picture).size());

        // Everywhere but where the window and its frame are.
        const QImage root = rootImage();
        QCOMPARE(root.size(), QSize(1280, 1024));
        const QRect window = geometry(shown.front()).adjusted(-40, -40, 40, 40);
        QVERIFY(!window.isEmpty());
        const QImage tile = quarters();
        int checked = 0;
        for (int y = 0; y < 1024; y += 7)
            for (int x = 0; x < 1280; x += 11)
                if (!window.contains(x, y)) {
                    QCOMPARE(root.pixel(x, y), tile.pixel(x % 40, y % 30));
                    ++checked;
                }
        QVERIFY(checked > 5000);
        QVERIFY(viewer->isRunning());
    }

private:
    QRect geometry(XWindowId window) const
    {
        QRect r;
        const auto shell
            = x_.runTool("xdotool", { "getwindowgeometry", "--shell", QString::number(window) });
        for (const QString& line : shell.value_or(QString()).split('\n', Qt::SkipEmptyParts)) {
            const QString name = line.section('=', 0, 0);
            const int value = line.section('=', 1).toInt();
            if (name == "X")
                r.moveLeft(value);
            else if (name == "Y")
                r.moveTop(value);
            else if (name == "WIDTH")
                r.setWidth(value);
            else if (name == "HEIGHT")
                r.setHeight(value);
        }
        return r;
    }

    XSession x_;
};

QTEST_GUILESS_MAIN(E2eWallpaper)
#include "tst_e2e_wallpaper.moc"
