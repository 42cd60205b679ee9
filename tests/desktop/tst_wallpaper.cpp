// SPDX-License-Identifier: GPL-2.0-or-later
// The wallpaper commands on each desktop: the layout values in the hive, the copy, and the
// setting read back through the desktop's own tools: gsettings (keyfile backend) for GNOME,
// Cinnamon and MATE, xfconf-query against a real xfconfd on a private D-Bus session for Xfce,
// the script a stand-in plasmashell received for Plasma, and the root window of a private
// Xvfb for a bare X11 session.
#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <sys/prctl.h>

#include <csignal>

#include "app/Form1.h"
#include "app/forms/file_list.h"
#include "app/forms/services.h"
#include "app/platform/wallpaper_setter.h"
#include "app/settings/Registry.h"
#include "desktop/wallpaper.h"
#include "tests/e2e/xharness.h"
#include "tests/e2e/xroot.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

using forms::WallpaperLayout;

namespace {

// The white pixel marks the picture's own origin, and the four colours show which quarter a screen
// point came from. None of them is black, which is the colour expected around a centred picture.
const QColor marker(Qt::white);
const QColor topLeft(200, 0, 0), topRight(0, 180, 0), bottomLeft(0, 0, 220),
    bottomRight(230, 230, 0);

// 40 x 30 pixels: four coloured quarters, and a white pixel in the top-left corner.
QImage quarters()
{
    QImage image(40, 30, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 20, 15, topLeft);
    p.fillRect(20, 0, 20, 15, topRight);
    p.fillRect(0, 15, 20, 15, bottomLeft);
    p.fillRect(20, 15, 20, 15, bottomRight);
    // Painting ends before the image is changed directly, so the pixel below is set on an image
    // with no active painter.
    p.end();
    image.setPixelColor(0, 0, marker);
    return image;
}

// Output of a finished command, trimmed. A program that cannot start, runs longer than ten
// seconds, crashes or exits with a code other than 0 gives nullopt, so a caller can tell failure
// from empty output.
std::optional<QString> tool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// gsettings prints strings in single quotes, and they are kept, which is why the expected values
// carry quotes of their own. A failed read gives a text that matches no expected value, so the
// comparison fails and shows it.
QString gsetting(const QString& schema, const QString& key)
{
    return tool("gsettings", { "get", schema, key }).value_or("(unreadable)");
}

// Unlike gsettings, xfconf-query prints the bare value without quotes. A property that does not
// exist makes it exit with an error, which reads as "(unset)" here.
QString xfconf(const QString& property)
{
    return tool("xfconf-query", { "-c", "xfce4-desktop", "-p", property }).value_or("(unset)");
}

QString desktopValue(const char* name)
{
    return Registry::ReadRegString(Registry::HKEY_CURRENT_USER, wallpaper::desktopKey, name);
}

// Has to be called before start(), because the modifier runs in the child between fork and exec.
// The kernel then kills the child if the test process dies without reaching its own cleanup, for
// example in a crash.
void dieWithTest(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// The root's pixels for a layout of the quarters picture on a 1280 x 1024 screen, checked at
// points that tell the layouts apart.
void checkRoot(const QImage& root, WallpaperLayout layout)
{
    // The points below are absolute, so the size is settled first. A failed comparison leaves only
    // this function and not the test that called it, so callers make it their last step.
    QCOMPARE(root.size(), QSize(1280, 1024));
    const QImage picture = quarters();
    const auto at = [&root](int x, int y) { return root.pixelColor(x, y); };
    switch (layout) {
    case WallpaperLayout::Tile:
        // The steps share no factor with the tile's sides, so samples land on different places
        // inside the tile: x % 40 runs 0, 13, 26, 39, 12 and y % 30 runs 0, 7, 14, 21, 28, 5.
        // Steps of 40 and 30 would hit the same picture pixel each time.
        for (int y = 0; y < 1024; y += 37)
            for (int x = 0; x < 1280; x += 53)
                QCOMPARE(at(x, y), picture.pixelColor(x % 40, y % 30));
        // 1240 is 31 x 40 and 990 is 33 x 30, the corner of the last whole tile. The loop's grid
        // does not land on it, and it shows that the tiling has not drifted by the far side.
        QCOMPARE(at(1240, 990), marker);
        break;
    case WallpaperLayout::Center: {
        // This comes to (620, 497), so the picture covers x 620 to 659 and y 497 to 526.
        const QPoint origin((1280 - 40) / 2, (1024 - 30) / 2);
        QCOMPARE(at(origin.x(), origin.y()), marker);
        QCOMPARE(at(origin.x() + 39, origin.y() + 29), bottomRight);
        QCOMPARE(at(origin.x() + 5, origin.y() + 20), bottomLeft);
        // The pixels touching the picture at (619, 496), (660, 497) and (620, 527), then two
        // corners of the screen. An offset or size wrong by one pixel would put colour on one of
        // the near ones.
        for (const QPoint outside : { QPoint(0, 0), origin - QPoint(1, 1), origin + QPoint(40, 0),
                 origin + QPoint(0, 30), QPoint(1279, 1023) })
            QCOMPARE(at(outside.x(), outside.y()), QColor(Qt::black));
        break;
    }
    case WallpaperLayout::Stretch:
        // The four points are the middles of the screen's quarters, far from the borders where
        // scaling may blend two colours.
        QCOMPARE(at(320, 256), topLeft);
        QCOMPARE(at(960, 256), topRight);
        QCOMPARE(at(320, 768), bottomLeft);
        QCOMPARE(at(960, 768), bottomRight);
        QCOMPARE(at(8, 8), marker); // one picture pixel is 32 x 34 screen pixels
        break;
    }
}

} // namespace

class WallpaperTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A missing tool or schema skips the whole class, since a skip in initTestCase skips the
        // tests after it.
        for (const char* program :
            { "Xvfb", "openbox", "xprop", "gsettings", "xfconf-query", "dbus-daemon" })
            if (QStandardPaths::findExecutable(program).isEmpty())
                QSKIP(qPrintable(QString(program) + " is missing (scripts/install-deps.sh)"));
        // Listing a schema's keys fails when the schema is not installed and changes no setting,
        // so it serves as the probe.
        for (const char* schema : { "org.gnome.desktop.background",
                 "org.cinnamon.desktop.background", "org.mate.background" })
            if (!tool("gsettings", { "list-keys", schema }))
                QSKIP(qPrintable(QString("the schema ") + schema + " is not installed"));

        const QString problem = x_.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // QTEST_MAIN has already built the application, so these do not move Qt's own connection.
        // They serve X connections opened later and the child processes, which inherit them.
        qputenv("DISPLAY", x_.display().toUtf8());
        qputenv("XAUTHORITY", x_.environment().value("XAUTHORITY").toUtf8());
        // Traces of the session the test was started from. The bare X11 rows name no desktop, and
        // a session name left here could then decide: "mate" alone gives MATE, as the last table
        // shows.
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("DESKTOP_SESSION");
        // Values go to a plain file under the configuration directory instead of the dconf
        // database.
        qputenv("GSETTINGS_BACKEND", "keyfile");

        // A session bus of the test's own; xfconfd, started by it, keeps its files in a home
        // of its own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // xfconfd is started by the bus and inherits this environment. It runs across several
        // tests, so its files cannot sit in the home of any one of them.
        env.insert("HOME", daemons_.path());
        env.insert("XDG_CONFIG_HOME", daemons_.filePath("config"));
        env.insert("XDG_DATA_HOME", daemons_.filePath("data"));
        bus_.setProcessEnvironment(env);
        dieWithTest(bus_);
        bus_.setStandardErrorFile(QProcess::nullDevice());
        // With --nofork the daemon stays the direct child, so kill() and the death signal reach
        // it. Its address goes to descriptor 1, where the lines below read it.
        bus_.start("dbus-daemon", { "--session", "--nofork", "--print-address=1" });
        QVERIFY(bus_.waitForStarted());
        // waitForStarted() tells only that the program was launched. The address line is what the
        // test needs before it can go on.
        QTRY_VERIFY_WITH_TIMEOUT(bus_.canReadLine(), 20000);
        const QByteArray address = bus_.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        plasmaScript_ = daemons_.filePath("plasma-script.js");
        dieWithTest(plasma_);
        plasma_.start(FAKE_PLASMASHELL, { plasmaScript_ });
        QVERIFY(plasma_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(plasma_.canReadLine(), 20000);
        QCOMPARE(plasma_.readLine().trimmed(), QByteArray("ready"));

        // The backdrops of a desktop with two monitors, one known by its output's name, and a
        // setting beside them that is not the picture's.
        for (const QStringList& property :
            { QStringList { "/backdrop/screen0/monitor0/workspace0/last-image", "string",
                  "/usr/share/old.png" },
                { "/backdrop/screen0/monitorVirtual1/workspace1/image-style", "int", "5" },
                { "/backdrop/screen0/monitor0/workspace0/color-style", "int", "0" } })
            QVERIFY(tool("xfconf-query",
                { "-c", "xfce4-desktop", "-p", property[0], "-n", "-t", property[1], "-s",
                    property[2] }));
    }

    void cleanupTestCase()
    {
        // The shell goes before the bus it was started on, and the display goes last. Waiting
        // after kill() reaps each process before its QProcess is destroyed.
        for (QProcess* process : { &plasma_, &bus_ }) {
            process->kill();
            process->waitForFinished();
        }
        x_.stop();
    }

    void eachDesktopGetsItsOwnSetting_data()
    {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<WallpaperLayout>("layout");
        QTest::addColumn<QString>("option"); // what the desktop's layout setting reads
        // Options are written as the reading tool prints them: quoted for gsettings, bare numbers
        // for Xfce and Plasma. Bare X11 has no such setting, so its options are empty and the
        // pixels are checked instead.
        const struct
        {
            const char* name;
            const char* currentDesktop;
            QStringList options; // tile, centre, stretch
        } desktops[] = {
            { "GNOME", "ubuntu:GNOME", { "'wallpaper'", "'centered'", "'stretched'" } },
            { "Cinnamon", "X-Cinnamon", { "'wallpaper'", "'centered'", "'stretched'" } },
            { "MATE", "MATE", { "'wallpaper'", "'centered'", "'stretched'" } },
            { "Xfce", "XFCE", { "2", "1", "3" } },
            { "Plasma", "KDE", { "3", "6", "0" } },
            { "bare X11", "", { "", "", "" } },
        };
        const QList<std::pair<const char*, WallpaperLayout>> layouts { { "tile",
                                                                           WallpaperLayout::Tile },
            { "centre", WallpaperLayout::Center }, { "stretch", WallpaperLayout::Stretch } };
        // The index pairs layouts[i] with options[i], so both lists must keep the same order. Six
        // desktops by three layouts make 18 rows; "Xfce, stretch" has i = 2 and expects "3".
        for (const auto& desktop : desktops)
            for (int i = 0; i < 3; ++i)
                QTest::addRow("%s, %s", desktop.name, layouts[i].first)
                    << desktop.currentDesktop << layouts[i].second << desktop.options[i];
    }
    void eachDesktopGetsItsOwnSetting()
    {
        QFETCH(QString, currentDesktop);
        QFETCH(WallpaperLayout, layout);
        QFETCH(QString, option);
        qputenv("XDG_CURRENT_DESKTOP", currentDesktop.toUtf8());
        WindowTest t;
        const QString source = t.work.filePath("quarters.bmp");
        QVERIFY(quarters().save(source, "BMP"));
        Form1& w = t.start();
        w.openPath(source);
        QCOMPARE(w.File1->fileName(), QString("quarters.bmp"));
        QAction* item = layout == WallpaperLayout::Tile ? w.Tile1
            : layout == WallpaperLayout::Center         ? w.Center1
                                                        : w.Stretch12;
        // trigger() runs the connected handler before it returns, so the checks below read the
        // result without waiting.
        item->trigger();

        QVERIFY(t.messages.isEmpty());
        // The two values together encode the layout: tile is "1" and "0", centre "0" and "0",
        // stretch "0" and "2".
        QCOMPARE(desktopValue("TileWallpaper"), layout == WallpaperLayout::Tile ? "1" : "0");
        QCOMPARE(desktopValue("WallpaperStyle"), layout == WallpaperLayout::Stretch ? "2" : "0");
        const QString copy = t.home.dataHome() + "/lumora-viewer/LMR.bmp";
        // Equal bytes mean the picture was copied as it is, not decoded and saved again.
        QCOMPARE(fileBytes(copy), fileBytes(source));
        const QString uri = '\'' + QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded) + '\'';

        if (currentDesktop == "ubuntu:GNOME") {
            const QString schema = "org.gnome.desktop.background";
            QCOMPARE(gsetting(schema, "picture-uri"), uri);
            // GNOME reads a separate key in its dark style, so setting one key alone would leave
            // the old picture there.
            QCOMPARE(gsetting(schema, "picture-uri-dark"), uri);
            QCOMPARE(gsetting(schema, "picture-options"), option);
        } else if (currentDesktop == "X-Cinnamon") {
            QCOMPARE(gsetting("org.cinnamon.desktop.background", "picture-uri"), uri);
            QCOMPARE(gsetting("org.cinnamon.desktop.background", "picture-options"), option);
        } else if (currentDesktop == "MATE") {
            // MATE's key holds a plain file path, where the GNOME and Cinnamon keys hold a URI.
            QCOMPARE(gsetting("org.mate.background", "picture-filename"), '\'' + copy + '\'');
            QCOMPARE(gsetting("org.mate.background", "picture-options"), option);
        } else if (currentDesktop == "XFCE") {
            // initTestCase gave the first backdrop only a last-image and the second only an
            // image-style. Both properties are expected on both, so the one that was missing has
            // to be created.
            for (const QString workspace : { "/backdrop/screen0/monitor0/workspace0",
                     "/backdrop/screen0/monitorVirtual1/workspace1" }) {
                QCOMPARE(xfconf(workspace + "/last-image"), copy);
                QCOMPARE(xfconf(workspace + "/image-style"), option);
            }
            // Still the value set at the start: a property beside the picture's must not be
            // touched.
            QCOMPARE(xfconf("/backdrop/screen0/monitor0/workspace0/color-style"), QString("0"));
        } else if (currentDesktop == "KDE") {
            const QString script = QString::fromUtf8(fileBytes(plasmaScript_));
            QVERIFY2(script.contains("desktops()"), qPrintable(script));
            QVERIFY(script.contains("d.wallpaperPlugin = \"org.kde.image\";"));
            QVERIFY(script.contains("d.writeConfig(\"FillMode\", " + option + ");"));
            // The script carries the URI in double quotes, so the single quotes added for
            // gsettings are cut off both ends.
            QVERIFY(script.contains(
                "d.writeConfig(\"Image\", \"" + uri.mid(1, uri.size() - 2) + "\");"));
        } else {
            const auto pixmaps = rootPixmaps();
            QVERIFY(pixmaps && pixmaps->rootPixmap != 0);
            // Programs that set an X11 root publish the pixmap under two properties, and equal ids
            // tell the next one that it may free the old pixmap.
            QCOMPARE(pixmaps->esetrootPixmap, pixmaps->rootPixmap);
            // Kept after the connection that made it has closed.
            QVERIFY(pixmapExists(pixmaps->rootPixmap));
            checkRoot(rootImage(), layout);
        }
    }

    void theSameCopyIsShownAgain()
    {
        // The copy has the same name every time; the desktop still hears of the second
        // picture (xfconfd tells of a property only when its value changes).
        qputenv("XDG_CURRENT_DESKTOP", "XFCE");
        WindowTest t;
        const QString source = t.work.filePath("quarters.bmp");
        QVERIFY(quarters().save(source, "BMP"));
        Form1& w = t.start();
        w.openPath(source);
        // This first run leaves the copy's path in last-image. The second run then writes a value
        // that is already there, which is the case under test.
        w.Tile1->trigger();
        QProcess monitor;
        dieWithTest(monitor);
        // Line by line, so that its first line says it is listening.
        monitor.start("stdbuf", { "-oL", "xfconf-query", "-c", "xfce4-desktop", "-m" });
        QByteArray heard;
        // The macro evaluates its expression again and again, and output may arrive in pieces, so
        // each try appends to what was heard before.
        QTRY_VERIFY_WITH_TIMEOUT(
            (heard += monitor.readAllStandardOutput()).contains("Start monitoring"), 20000);
        // Emptied so that only what follows the second trigger can satisfy the wait.
        heard.clear();
        w.Tile1->trigger();
        const QByteArray told = "set: /backdrop/screen0/monitor0/workspace0/last-image";
        QTRY_VERIFY_WITH_TIMEOUT((heard += monitor.readAllStandardOutput()).contains(told), 20000);
        monitor.kill();
        monitor.waitForFinished();
        // Whatever was written on the way to make the change heard, the property has to end at the
        // copy's path.
        QCOMPARE(xfconf("/backdrop/screen0/monitor0/workspace0/last-image"),
            t.home.dataHome() + "/lumora-viewer/LMR.bmp");
    }

    void theRootKeepsOnePixmap()
    {
        const TestHome home;
        const QString picture = home.path() + "/quarters.bmp";
        QVERIFY(quarters().save(picture, "BMP"));
        QVERIFY(
            forms::setRootWallpaper(picture, WallpaperLayout::Tile, forms::services().memory()));
        // The id is noted now because the next call replaces it on the root.
        const quint32 first = rootPixmaps().value().rootPixmap;
        QVERIFY(
            forms::setRootWallpaper(picture, WallpaperLayout::Stretch, forms::services().memory()));
        const quint32 second = rootPixmaps().value().rootPixmap;
        // With equal ids the two checks below would contradict each other, one wanting the pixmap
        // gone and the other wanting it there.
        QVERIFY(second != first);
        // The earlier one is freed, not left behind at every change.
        QVERIFY(!pixmapExists(first));
        QVERIFY(pixmapExists(second));
        checkRoot(rootImage(), WallpaperLayout::Stretch);
    }

    void failedCopyRefreshesTheFolder_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no file selected") << "nothing selected";
        QTest::newRow("the copy's folder cannot be made") << "folder is a file";
        QTest::newRow("the file went away") << "file gone";
    }
    void failedCopyRefreshesTheFolder()
    {
        QFETCH(QString, fault);
        qputenv("XDG_CURRENT_DESKTOP", "");
        WindowTest t;
        const QString source = t.work.filePath("quarters.bmp");
        QVERIFY(quarters().save(source, "BMP"));
        Form1& w = t.start();
        // Each fault is made after the form has started and before the menu item is triggered.
        // "file gone" also needs the picture opened first, so that the form still holds the name
        // of a file that no longer exists.
        if (fault != "nothing selected")
            w.openPath(source);
        // A plain file takes the name of the folder the copy belongs in, so the folder cannot be
        // created.
        if (fault == "folder is a file")
            writeFile(t.home.dataHome() + "/lumora-viewer", "in the way");
        if (fault == "file gone")
            QVERIFY(QFile::remove(source));
        // With no desktop named, the root window is where a new wallpaper would show, so an
        // unchanged pixmap id means that nothing was set.
        const auto before = rootPixmaps();
        w.Tile1->trigger();

        QVERIFY(t.messages.isEmpty());
        // The layout is recorded first and stays; the desktop is not told.
        QCOMPARE(desktopValue("TileWallpaper"), QString("1"));
        QVERIFY(!QFileInfo::exists(t.home.dataHome() + "/lumora-viewer/LMR.bmp"));
        QCOMPARE(rootPixmaps()->rootPixmap, before->rootPixmap);
        // The folder refresh: no file in hand, the folder in the caption.
        QCOMPARE(w.Label3->text(), QString());
        QCOMPARE(w.File1->fileName(), QString());
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
    }

    void desktopOfTheSession_data()
    {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("onX11");
        QTest::addColumn<forms::Desktop>("desktop");
        using D = forms::Desktop;
        QTest::newRow("GNOME") << "GNOME"
                               << "gnome" << false << D::Gnome;
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME"
                                        << "ubuntu" << false << D::Gnome;
        QTest::newRow("Budgie") << "Budgie:GNOME"
                                << "" << true << D::Gnome;
        QTest::newRow("Pantheon") << "Pantheon"
                                  << "" << true << D::Gnome;
        QTest::newRow("Unity") << "Unity:Unity7:ubuntu"
                               << "" << true << D::Gnome;
        QTest::newRow("Cinnamon") << "X-Cinnamon"
                                  << "cinnamon" << true << D::Cinnamon;
        QTest::newRow("MATE") << "MATE"
                              << "mate" << true << D::Mate;
        QTest::newRow("Xfce") << "XFCE"
                              << "xfce" << true << D::Xfce;
        QTest::newRow("Plasma on Wayland") << "KDE"
                                           << "plasmawayland" << false << D::Plasma;
        // The names are separated by colons, and an unknown one does not end the search: Foo is
        // passed over and XFCE decides.
        QTest::newRow("an unknown name first") << "Foo:XFCE"
                                               << "" << true << D::Xfce;
        // A session given as a path counts by its last part, here "plasma".
        QTest::newRow("only the session, as a path")
            << ""
            << "/usr/share/xsessions/plasma" << true << D::Plasma;
        QTest::newRow("only the session: mate") << ""
                                                << "mate" << false << D::Mate;
        // LXQt is not among the known desktops, yet naming it is enough to keep the session "xfce"
        // from being used. What remains is the plain X11 way, because onX11 is true.
        QTest::newRow("the session is not read when the desktop is named")
            << "LXQt"
            << "xfce" << true << D::X11;
        QTest::newRow("a bare window manager") << ""
                                               << "openbox" << true << D::X11;
        QTest::newRow("nothing named, on X11") << ""
                                               << "" << true << D::X11;
        // The same fallback without X11: there is no root window to draw on, so the answer is
        // None.
        QTest::newRow("sway on Wayland") << "sway"
                                         << "sway" << false << D::None;
    }
    void desktopOfTheSession()
    {
        QFETCH(QString, currentDesktop);
        QFETCH(QString, session);
        QFETCH(bool, onX11);
        QFETCH(forms::Desktop, desktop);
        // The three facts are passed as arguments, so the rows do not depend on the environment
        // set up for the other tests.
        QCOMPARE(forms::desktopOf(currentDesktop, session, onX11), desktop);
    }

private:
    // Members are destroyed in reverse order, so both processes go before the directory holding
    // their files, and the display goes last.
    XSession x_;
    QTemporaryDir daemons_;
    QProcess bus_;
    QProcess plasma_;
    QString plasmaScript_;
};

// The form is made of widgets, so this main, which creates a QApplication, is needed rather than
// the guiless one.
QTEST_MAIN(WallpaperTest)
#include "tst_wallpaper.moc"
