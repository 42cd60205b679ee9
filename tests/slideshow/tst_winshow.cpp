// SPDX-License-Identifier: GPL-2.0-or-later
// The window-mode slideshow on real folders: its start, ticks driven one by one in each view
// mode, the menu bar and controls in each state, pause, resume and cancel.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/Form1.h"
#include "app/forms/conversions.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/drop_down.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/timer.h"
#include "app/info_text.h"
#include "browse/Form8.h"
#include "slideshow/Form6.h"
#include "tests/support/paint_log.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

// The menu bar's shown top-level menus, those disabled in brackets, then whether the
// browsing controls and the banner take input.
QString state(const Form1& w)
{
    QStringList menus;
    for (const QAction* a : w.menuBar()->actions()) {
        if (a->isVisible())
            menus << (a->isEnabled() ? a->text() : "(" + a->text() + ")");
    }
    QStringList controls;
    for (const QWidget* c : std::initializer_list<const QWidget*> {
             w.Combo1, w.Dir1, w.Image4, w.Drive1, w.File1, w.File2 })
        controls << (c->isEnabled() ? "on" : "off");
    controls.removeDuplicates();
    return menus.join(' ') + " | " + controls.join(',');
}

const QString idle = "&File &View &Option &Help | on";
const QString running = "(&File) (&View) (&Option) (&Help) &Pause &Cancel | off";
const QString paused = "(&File) (&View) (&Option) (&Help) &Resume Cop&y -> PicFolder &Speed.. "
                       "SysTr&ay... &Cancel | off";

} // namespace

class WinShowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The wait banner for one interval, each picture for one, then the finished banner; the
    // menu bar and the controls follow the show's state.
    void playsToTheEnd()
    {
        WindowTest t;
        const QString a = t.writePicture("a.bmp", { 20, 10 });
        const QString b = t.writePicture("b.bmp", { 30, 40 });
        Form1& w = t.start();
        w.show();
        QCOMPARE(state(w), idle);
        w.viewmenu_Click();
        QCOMPARE(state(w), running);
        QVERIFY(w.Timer1->enabled());
        QCOMPARE(w.Timer1->interval(), 1500);
        QVERIFY(w.Image1->picture().sameAs(w.Picture1()));
        QVERIFY(w.Image1->isEnabled());

        w.Timer1_Timer();
        QCOMPARE(w.Label9->text(), QString("20 X 10"));
        QCOMPARE(w.Label7->text(), sizeText(qint32(QFileInfo(a).size())));
        QCOMPARE(w.Label8->text(), forms::dateToText(QFileInfo(a).lastModified()));
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + a);
        w.Timer1_Timer();
        QCOMPARE(w.Label9->text(), QString("30 X 40"));
        QCOMPARE(w.Label12->text(), b);
        QCOMPARE(w.Label13->text(), QString("b.bmp"));

        w.Timer1_Timer();
        QCOMPARE(state(w), idle);
        QVERIFY(!w.Timer1->enabled());
        QCOMPARE(w.Timer1->interval(), 0);
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
        QCOMPARE(w.Label7->text(), QString());
        // They still name the last slide.
        QCOMPARE(w.Label12->text(), b);
        QCOMPARE(w.Label13->text(), QString("b.bmp"));
    }

    void emptyFolder()
    {
        WindowTest t;
        Form1& w = t.start();
        w.show();
        w.viewmenu_Click();
        QVERIFY(w.Image1->picture().sameAs(w.Picture1()));
        w.Timer1_Timer();
        QCOMPARE(state(w), idle);
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
    }

    // The picture in each view mode, with the pixel size the information frame gives.
    void viewModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSizeF>("drawn");
        QTest::addColumn<QString>("pixels");
        QTest::newRow("auto-fit shrinks") << "auto" << QSizeF(449, 336.75) << "1024 X 768";
        QTest::newRow("actual size") << "actual" << QSizeF(1024, 768) << "1024 X 768";
        QTest::newRow("stretched fills the box") << "stretched" << QSizeF(449, 385) << "449 X 385";
    }
    void viewModes()
    {
        QFETCH(QString, mode);
        QFETCH(QSizeF, drawn);
        QFETCH(QString, pixels);
        WindowTest t;
        t.writePicture("a.bmp", { 1024, 768 });
        Form1& w = t.start();
        w.show();
        if (mode == "actual")
            w.Act1_Click();
        else if (mode == "stretched")
            w.St1_Click();
        w.viewmenu_Click();
        w.Timer1_Timer();
        QCOMPARE(QSizeF(w.Image1->width(), w.Image1->height()), drawn);
        QCOMPARE(w.Label9->text(), pixels);
        QVERIFY(w.Image1->visible());
    }

    // A failing step puts the error banner in the picture's place and the tick goes on: the
    // labels still describe the file, so the copy commands copy it.
    void failingSlides_data()
    {
        QTest::addColumn<bool>("vanished");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("dated");
        QTest::newRow("not a picture") << false << "13bytes" << true;
        QTest::newRow("vanished") << true << "0KB" << false;
    }
    void failingSlides()
    {
        QFETCH(bool, vanished);
        QFETCH(QString, size);
        QFETCH(bool, dated);
        WindowTest t;
        const QString path = t.work.filePath("x.bmp");
        writeFile(path, "not a picture");
        Form1& w = t.start();
        w.show();
        w.viewmenu_Click();
        w.Label8->setText("earlier date");
        if (vanished)
            QVERIFY(QFile::remove(path));
        w.Timer1_Timer();
        QVERIFY(w.Image1->picture().sameAs(w.Picture4()));
        QCOMPARE(w.Label9->text(), QString("179 X 36"));
        QCOMPARE(w.Label7->text(), size);
        QCOMPARE(w.Label8->text() != "earlier date", dated);
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + path);
        QCOMPARE(w.Label12->text(), path);
        QCOMPARE(w.Label13->text(), QString("x.bmp"));
        QVERIFY(t.messages.isEmpty());
    }

    // Pause, a speed chosen while paused, Resume at that speed, then Cancel.
    void pauseSpeedResumeCancel()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        t.writePicture("b.bmp", { 20, 10 });
        Form1& w = t.start();
        w.show();
        w.viewmenu_Click();
        w.Timer1_Timer();
        w.pause1->trigger();
        QCOMPARE(state(w), paused);
        QVERIFY(!w.Timer1->enabled());
        w.Slowest1->trigger();
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("The Speed of Slide Show is Slowest Now"));
        QCOMPARE(w.Timer1->interval(), 5500);
        QCOMPARE(w.Label11->text(), QString("5500"));
        QVERIFY(!w.Timer1->enabled());
        w.play1->trigger();
        QCOMPARE(state(w), running);
        QVERIFY(w.Timer1->enabled());
        QCOMPARE(w.Timer1->interval(), 5500);
        w.pause1->trigger();
        w.stop1->trigger();
        QCOMPARE(state(w), idle);
        QVERIFY(!w.Timer1->enabled());
        QCOMPARE(w.Timer1->interval(), 0);
        QCOMPARE(w.Label3->text(), QString());
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
    }

    // The system-tray command of a paused show leaves it paused with its menu bar.
    void trayLeavesTheShowPaused()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        Form1& w = t.start();
        w.show();
        w.viewmenu_Click();
        w.pause1_Click();
        w.Tray1->trigger();
        QVERIFY(w.isMinimized() || !w.isVisible());
        QCOMPARE(state(w), paused);
        QVERIFY(!w.Timer1->enabled());
    }

    // While the show runs, the commands of the disabled menus do nothing, their shortcuts
    // included; the picture stays clickable and opens the full-screen view.
    void disabledMenusTakeTheirShortcuts()
    {
        WindowTest t;
        const QString a = t.writePicture("a.bmp", { 2000, 1000 });
        t.writePicture("b.bmp", { 20, 10 });
        Form1& w = t.start();
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.setWindowTitle("before");
        QTest::keySequence(&w, QKeySequence("Ctrl+R")); // reaches its command when enabled
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
        w.viewmenu_Click();
        w.Timer1_Timer();
        for (const char* keys : { "Ctrl+R", "F3", "F2" })
            QTest::keySequence(&w, QKeySequence(keys));
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + a);
        QCOMPARE(w.SlidePos, 2);
        QVERIFY(!w.form6());
        QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(w.form8());
        QVERIFY(w.Timer1->enabled());
        w.form8()->close();
    }

    // At the optimised speed the real timer plays the folder to its end, each slide drawn
    // before the next, and does so too while the window is not on the screen.
    void optimisedShowPlaysThrough_data()
    {
        QTest::addColumn<bool>("onScreen");
        QTest::newRow("on the screen") << true;
        QTest::newRow("hidden") << false;
    }
    void optimisedShowPlaysThrough()
    {
        QFETCH(bool, onScreen);
        WindowTest t;
        for (int i = 0; i < 5; ++i)
            t.writePicture(QString("p%1.bmp").arg(i), { 1500 + i, 1000 });
        t.setSetting("Speed", "1");
        Form1& w = t.start();
        if (onScreen)
            w.show();
        QStringList drawn;
        PaintLog log;
        log.onPaint = [&] {
            if (!w.Label13->text().isEmpty() && !drawn.contains(w.Label13->text()))
                drawn << w.Label13->text();
        };
        w.Image1->installEventFilter(&log);
        w.viewmenu_Click();
        QTRY_VERIFY(!w.Timer1->enabled());
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
        QCOMPARE(w.Label13->text(), QString("p4.bmp"));
        if (onScreen)
            QCOMPARE(drawn, QStringList({ "p0.bmp", "p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp" }));
    }

    // Each access key of the menu bar belongs to one item, hidden ones included (Qt counts
    // them): while paused, Alt+Y opens "Copy -> PicFolder" and Alt+S the speeds.
    void accessKeysAreTheirItemsOwn()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        Form1& w = t.start();
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QList<QKeySequence> keys;
        for (const QAction* a : w.menuBar()->actions())
            keys << QKeySequence::mnemonic(a->text());
        QCOMPARE(QSet<QKeySequence>(keys.begin(), keys.end()).size(), keys.size());
        w.viewmenu_Click();
        w.pause1_Click();
        for (QMenu* menu : { w.copyf, w.speed3 }) {
            QTest::keySequence(&w, QKeySequence::mnemonic(menu->menuAction()->text()));
            QTRY_VERIFY2(menu->isVisible(), qPrintable(menu->title()));
            menu->hide();
        }
    }

    // A slide too thin to cover a pixel of the pane (1000 x 1 fitted into 449 pixels is 0.449
    // high) has nothing to draw: it counts as drawn, and the show goes on to its end.
    void thinSlidesPlayToTheEnd()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 2000, 1 });
        t.writePicture("b.bmp", { 1000, 1 });
        t.writePicture("c.bmp", { 20, 10 });
        t.setSetting("Speed", "1");
        Form1& w = t.start();
        w.show();
        w.viewmenu_Click();
        QTRY_VERIFY(!w.Timer1->enabled());
        QCOMPARE(w.Label13->text(), QString("c.bmp"));
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
    }

    // Both shows count with the one pair of counters: starting the window-mode show while
    // the full-screen one runs starts both counts again.
    void showsShareTheirCounters()
    {
        WindowTest t;
        for (const char* name : { "a.bmp", "b.bmp", "c.bmp" })
            t.writePicture(name, { 20, 10 });
        Form1& w = t.start();
        w.show();
        w.FullScreen_Click();
        w.Timer2_Timer();
        w.Timer2_Timer();
        QCOMPARE(w.SlidePos, 3);
        w.viewmenu_Click();
        QCOMPARE(w.SlidePos, 1);
        w.Timer1_Timer();
        w.Timer2_Timer();
        QCOMPARE(w.Label13->text(), QString("a.bmp"));
        QCOMPARE(w.form6()->Label4->text(), QString("b.bmp"));
        QCOMPARE(w.SlidePos, 3);
    }
};

QTEST_MAIN(WinShowTest)
#include "tst_winshow.moc"
