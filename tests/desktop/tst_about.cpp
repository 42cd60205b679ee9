// SPDX-License-Identifier: GPL-2.0-or-later
// The About box: one box from both Help items, its fixed texts and the build's addresses, and
// the home page handed to the desktop at each press of its button.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/Form1.h"
#include "desktop/Form4.h"
#include "tests/support/window_test.h"

class AboutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bothItemsShowOneBox()
    {
        WindowTest t;
        Form1& w = t.start();
        w.About1->trigger();
        Form4* box = w.form4();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowTitle(), QString("About..."));
        QCOMPARE(box->Label1->text(), QString("Lumora Viewer 99"));
        QCOMPARE(box->Label8->text(), QString("Build 100"));
        QCOMPARE(box->Label11->text(), QString(LUMORA_CONTACT));
        w.ontheweb->trigger();
        QCOMPARE(w.form4(), box);
        w.About1->trigger();
        QCOMPARE(w.form4(), box);
        // Closed, it is made afresh at the next opening.
        box->close();
        QTRY_VERIFY(!w.form4());
        w.ontheweb->trigger();
        QVERIFY(w.form4() && w.form4()->isVisible());
    }

    void eachPressOpensTheHomePage()
    {
        WindowTest t;
        QStringList opened;
        const forms::ScopedService<forms::LauncherService> launcher(
            std::make_unique<RecordingLauncher>(opened));
        Form1& w = t.start();
        w.ontheweb->trigger(); // the menu item itself opens nothing
        QVERIFY(opened.isEmpty());
        QPushButton* button = w.form4()->Command2;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QCOMPARE(opened, QStringList({ LUMORA_HOME_PAGE, LUMORA_HOME_PAGE }));
        QVERIFY(w.form4()->isVisible());
        QVERIFY(t.messages.isEmpty());
    }
};

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
