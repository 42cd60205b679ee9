// SPDX-License-Identifier: GPL-2.0-or-later
// The slideshow speed: the levels, the speed holder as the shows read it, the speed dialog
// with its markers and saved setting, and the Speed menu of a paused window-mode show.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/Form1.h"
#include "app/forms/timer.h"
#include "app/settings/Registry.h"
#include "slideshow/Form3.h"
#include "slideshow/speed.h"
#include "tests/support/window_test.h"

namespace {

QString savedSpeed()
{
    return Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, "Speed");
}

} // namespace

class SpeedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The interval a show runs at for a speed holder's text; what is not a whole number from
    // 1 to 65,535 runs at Medium.
    void heldInterval_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<int>("interval");
        QTest::newRow("Fastest") << "300" << 300;
        QTest::newRow("Slowest") << "5500" << 5500;
        QTest::newRow("optimised") << "1" << 1;
        QTest::newRow("not a level") << "2000" << 2000;
        QTest::newRow("largest") << "65535" << 65535;
        QTest::newRow("blanks round it") << " 700 " << 700;
        QTest::newRow("empty") << "" << 1500;
        QTest::newRow("zero") << "0" << 1500;
        QTest::newRow("too large") << "65536" << 1500;
        QTest::newRow("negative") << "-300" << 1500;
        QTest::newRow("fraction") << "1.5" << 1500;
        QTest::newRow("text") << "fast" << 1500;
        QTest::newRow("digits and text") << "300ms" << 1500;
    }
    void heldInterval()
    {
        QFETCH(QString, holder);
        QFETCH(int, interval);
        QCOMPARE(::heldInterval(holder), interval);
    }

    // Both shows take their interval from the stored speed; the stored text is left as it is.
    void showsStartAtTheStoredSpeed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("interval");
        QTest::newRow("2000") << "2000" << 2000;
        QTest::newRow("edited to text") << "quick" << 1500;
    }
    void showsStartAtTheStoredSpeed()
    {
        QFETCH(QString, stored);
        QFETCH(int, interval);
        WindowTest t;
        t.setSetting("Speed", stored);
        Form1& w = t.start();
        w.show();
        w.FullScreen_Click();
        QCOMPARE(w.Timer2->interval(), interval);
        w.viewmenu_Click();
        QCOMPARE(w.Timer1->interval(), interval);
        QCOMPARE(w.Label11->text(), stored);
        QCOMPARE(savedSpeed(), stored);
    }

    // The dialog marks the level in force, and says whether the optimised one is.
    void dialogMarksTheCurrentLevel_data()
    {
        QTest::addColumn<QString>("stored"); // null: a fresh installation
        QTest::addColumn<int>("marker"); // -1: none
        QTest::addColumn<QString>("status");
        QTest::newRow("fresh: Medium") << QString() << 2 << "Disabled";
        QTest::newRow("300") << "300" << 0 << "Disabled";
        QTest::newRow("700") << "700" << 1 << "Disabled";
        QTest::newRow("3500") << "3500" << 3 << "Disabled";
        QTest::newRow("5500") << "5500" << 4 << "Disabled";
        QTest::newRow("2000: none") << "2000" << -1 << "Disabled";
        QTest::newRow("optimised") << "1" << -1 << "Enabled";
        QTest::newRow("edited: as Medium") << "abc" << 2 << "Disabled";
    }
    void dialogMarksTheCurrentLevel()
    {
        QFETCH(QString, stored);
        QFETCH(int, marker);
        QFETCH(QString, status);
        WindowTest t;
        if (!stored.isNull())
            t.setSetting("Speed", stored);
        Form1& w = t.start();
        Form3& dialog = w.showForm3();
        const QLabel* markers[]
            = { dialog.Image1, dialog.Image2, dialog.Image3, dialog.Image4, dialog.Image5 };
        for (int i = 0; i < 5; ++i)
            QVERIFY2(markers[i]->isHidden() == (i != marker), qPrintable(QString::number(i)));
        QCOMPARE(dialog.Label5->text(), status);
        QCOMPARE(dialog.windowTitle(), QString("Adjust the Speed of Slide Show"));
        QCOMPARE(markers[0]->toolTip(), QString("Now is"));
    }

    // Each button sets the window-mode show's timer and the speed holder, saves the level,
    // confirms it and closes the dialog; a closed timer stays closed.
    void dialogAppliesAndSaves_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("message");
        QTest::newRow("Fastest") << "Command6" << 300 << "The Speed of Slide Show is Fastest Now";
        QTest::newRow("Fast") << "Command1" << 700 << "The Speed of Slide Show is Fast Now";
        QTest::newRow("Medium") << "Command2" << 1500 << "The Speed of Slide Show is Medium Now";
        QTest::newRow("Slow") << "Command3" << 3500 << "The Speed of Slide Show is Slow Now";
        QTest::newRow("Slowest") << "Command5" << 5500 << "The Speed of Slide Show is Slowest Now";
        QTest::newRow("optimised")
            << "Command4" << 1 << "The Speed of Slide Show has been optimized!";
    }
    void dialogAppliesAndSaves()
    {
        QFETCH(QString, button);
        QFETCH(int, interval);
        QFETCH(QString, message);
        WindowTest t;
        Form1& w = t.start();
        Form3& dialog = w.showForm3();
        const std::map<QString, QPushButton*> buttons { { "Command6", dialog.Command6 },
            { "Command1", dialog.Command1 }, { "Command2", dialog.Command2 },
            { "Command3", dialog.Command3 }, { "Command5", dialog.Command5 },
            { "Command4", dialog.Command4 } };
        buttons.at(button)->click();
        QCOMPARE(w.Timer1->interval(), interval);
        QVERIFY(!w.Timer1->enabled());
        QCOMPARE(w.Label11->text(), QString::number(interval));
        QCOMPARE(savedSpeed(), QString::number(interval));
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, message);
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::None);
        QTRY_VERIFY(!w.form3());
        // Marked when opened again.
        Form3& again = w.showForm3();
        QCOMPARE(again.Label5->text(), QString(interval == 1 ? "Enabled" : "Disabled"));
    }

    // A level picked in the dialog while the window-mode show runs sets its pace at once.
    void dialogChangesARunningShow()
    {
        WindowTest t;
        Form1& w = t.start();
        w.show();
        w.viewmenu_Click();
        w.showForm3().Command3->click();
        QVERIFY(w.Timer1->enabled());
        QCOMPARE(w.Timer1->interval(), 3500);
    }

    // The Speed menu of a paused window-mode show changes the run only.
    void menuChangesTheRunOnly_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("interval");
        QTest::newRow("Fastest") << 0 << 300;
        QTest::newRow("Fast") << 1 << 700;
        QTest::newRow("Medium") << 2 << 1500;
        QTest::newRow("Slow") << 3 << 3500;
        QTest::newRow("Slowest") << 4 << 5500;
    }
    void menuChangesTheRunOnly()
    {
        QFETCH(int, item);
        QFETCH(int, interval);
        WindowTest t;
        t.setSetting("Speed", "2000");
        Form1& w = t.start();
        w.show();
        w.viewmenu_Click();
        w.pause1_Click();
        QAction* items[] = { w.Fastest1, w.Fast1, w.Medium1, w.Slow1, w.Slowest1 };
        items[item]->trigger();
        QCOMPARE(w.Timer1->interval(), interval);
        QVERIFY(!w.Timer1->enabled());
        QCOMPARE(w.Label11->text(), QString::number(interval));
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString(speedLevels[std::size_t(item)].message));
        QCOMPARE(savedSpeed(), QString("2000"));
        // The next full-screen show starts at it too.
        w.stop1_Click();
        w.FullScreen_Click();
        QCOMPARE(w.Timer2->interval(), interval);
    }
};

QTEST_MAIN(SpeedTest)
#include "tst_speed.moc"
