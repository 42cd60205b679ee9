// SPDX-License-Identifier: GPL-2.0-or-later
// The properties dialog and the two dialogs it opens, on the real hive file: what each shows
// when it opens, what each button stores, and what a write that fails leaves.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <unistd.h>

#include "app/Form1.h"
#include "app/dialog_parts.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/settings/Registry.h"
#include "desktop/Form11.h"
#include "desktop/Form2.h"
#include "desktop/Form5.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

// The confirmation expected after a successful OK or Disabled in the two small dialogs. The check
// boxes of the properties store without it, and a failed write must not show it.
const QString nextTime = "OK!..It will take effect when you run Lumora Viewer next time.";

// Reads back through the store and not from a control, so a test sees what was saved and not what
// a dialog displays.
QString setting(const QString& name)
{
    return Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, name);
}

// The store lies under the configuration folder of the test's own home, so a test can write,
// compare or block the file directly.
QString hivePath(const WindowTest& t)
{
    return t.home.configHome() + "/lumora-viewer/user.reg";
}

// Sends a real press and release to the middle of the control, so a disabled button stays without
// effect, as it would for the user.
void click(QWidget* control)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

// The settings folder made a file: no write can land, whoever the user is.
void blockWrites(const WindowTest& t)
{
    QFile::remove(hivePath(t));
    // The folder has to go before a file can take its name. With a plain file there, no path below
    // it can be opened or created, and unlike permission bits this stops root too.
    QDir(t.home.configHome() + "/lumora-viewer").removeRecursively();
    writeFile(t.home.configHome() + "/lumora-viewer", "in the way");
}

// Comparing the whole list with one expected text also proves that exactly one message was shown.
QStringList texts(const QList<ShownMessage>& shown)
{
    QStringList out;
    for (const ShownMessage& m : shown)
        out << m.text;
    return out;
}

} // namespace

// Each test starts a main window on a settings file in a temporary home, opens the dialogs through
// it, presses their controls and then looks at the store, the recorded messages and the dialogs
// still open. Settings needed at start-up are written before start(), and snapshots of the file
// are taken after it, so a later difference comes from the dialog. In the data tables a null
// string means absent or untouched, while an empty one is a value that gets stored. Closing is
// awaited, because the window's pointer to a dialog may clear only once events have run.
class PreferencesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void propertiesShowTheStoredFlags_data()
    {
        QTest::addColumn<QStringList>("stored"); // Locate, FileSize, ImageSize; null: absent
        QTest::addColumn<QList<bool>>("checked");
        // Braces without text make null strings, which leave the value out of the file altogether.
        QTest::newRow("nothing stored")
            << QStringList { {}, {}, {} } << QList { false, false, false };
        QTest::newRow("1, 0, 1") << QStringList { "1", "0", "1" } << QList { true, false, true };
        QTest::newRow("only exactly 1 is on")
            << QStringList { "1 ", "true", "01" } << QList { false, false, false };
    }
    void propertiesShowTheStoredFlags()
    {
        QFETCH(QStringList, stored);
        QFETCH(QList<bool>, checked);
        WindowTest t;
        // Written by hand with CRLF line ends, which any write of the store would change.
        QByteArray hive = "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_CURRENT_USER\\Software\\Lumora Viewer]\r\n";
        // The order must match both the stored column and Check1 to Check3, since values, names
        // and boxes are paired by position.
        const QStringList names { "Locate", "FileSize", "ImageSize" };
        for (int i = 0; i < 3; ++i)
            if (!stored[i].isNull())
                hive += '"' + names[i].toUtf8() + "\"=\"" + stored[i].toUtf8() + "\"\r\n";
        writeFile(hivePath(t), hive);
        Form1& w = t.start();
        // Taken after the start, so that only opening the dialog can account for a change.
        const QByteArray before = fileBytes(hivePath(t));
        w.option->trigger();
        Form11* f = w.form11();
        QVERIFY(f && f->isVisible());
        QCOMPARE(f->windowTitle(), QString("Lumora Viewer's Properties"));
        // The extra parentheses keep the macro from taking the commas inside the braces as
        // argument separators.
        QCOMPARE((QList { f->Check1->isChecked(), f->Check2->isChecked(), f->Check3->isChecked() }),
            checked);
        // Filling the boxes stores nothing.
        QCOMPARE(fileBytes(hivePath(t)), before);
    }

    void aBoxStoresAtEachClick_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("name");
        QTest::newRow("File Location") << 1 << "Locate";
        QTest::newRow("File Size") << 2 << "FileSize";
        QTest::newRow("Image Size") << 3 << "ImageSize";
    }
    void aBoxStoresAtEachClick()
    {
        QFETCH(int, box);
        QFETCH(QString, name);
        WindowTest t;
        Form1& w = t.start();
        w.option->trigger();
        // The table counts boxes from 1 and the list from 0: box 2 picks index 1, which is Check2.
        QCheckBox* check
            = QList { w.form11()->Check1, w.form11()->Check2, w.form11()->Check3 }[box - 1];
        click(check);
        QCOMPARE(setting(name), QString("1"));
        click(check);
        // Cleared is "0", not an absent value.
        QCOMPARE(setting(name), QString("0"));
        // Looks in the file itself, for instance for "Locate"="0", so the value has reached the
        // disk and not just memory.
        QVERIFY(fileBytes(hivePath(t)).contains('"' + name.toUtf8() + "\"=\"0\""));
        QVERIFY(t.messages.isEmpty());
    }

    void eachDialogIsOneWindow()
    {
        WindowTest t;
        Form1& w = t.start();
        w.option->trigger();
        Form11* properties = w.form11();
        // Opened again, it only comes forward: the settings are not read again.
        t.setSetting("Locate", "1");
        w.option->trigger();
        QCOMPARE(w.form11(), properties);
        // Locate is "1" in the store by now, so a box still clear shows that the second opening
        // read nothing.
        QVERIFY(!properties->Check1->isChecked());

        click(properties->Command1);
        Form2* folder = w.form2();
        QVERIFY(folder && folder->isVisible());
        click(properties->Command1);
        QCOMPARE(w.form2(), folder);
        click(properties->Command2);
        Form5* tray = w.form5();
        QVERIFY(tray && tray->isVisible());
        click(properties->Command2);
        QCOMPARE(w.form5(), tray);
        // The speed dialog's button is there to press; the properties stay open.
        click(properties->Command3);
        QVERIFY(properties->isVisible());

        // Each button of a small dialog unloads it: the next opening reads the value afresh.
        click(folder->Command2);
        // Polls while events run, as the pointer need not be null right after the click. Without
        // the wait, the next opening could meet the old dialog.
        QTRY_VERIFY(!w.form2());
        t.setSetting("AutoJump", t.work.path());
        click(properties->Command1);
        // No default folder was stored when the first dialog opened, so the enabled button can
        // only come from a new reading.
        QVERIFY(w.form2()->Command3->isEnabled());
        QVERIFY(t.messages.isEmpty());
    }

    void defaultFolderOpens_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("none stored") << false;
        QTest::newRow("one stored") << true;
    }
    void defaultFolderOpens()
    {
        QFETCH(bool, stored);
        WindowTest t;
        const QString folder = t.work.filePath("favourites");
        QVERIFY(QDir().mkpath(folder));
        if (stored)
            t.setSetting("AutoJump", folder);
        Form1& w = t.start();
        w.showForm2();
        Form2* f = w.form2();
        QCOMPARE(f->windowTitle(), QString("Default Folder..."));
        // Command3 removes the default folder and is enabled only if there is one. Label4 with the
        // folder and Label5 take turns in the same way: one is visible when the other is hidden.
        QCOMPARE(f->Command3->isEnabled(), stored);
        QCOMPARE(f->Label4->isVisible(), stored);
        QCOMPARE(f->Label5->isVisible(), !stored);
        if (stored)
            QCOMPARE(f->Label4->text(), folder);
        // The lists start where the main window browses.
        QCOMPARE(f->Dir1->path(), w.Dir1->path());
        QCOMPARE(f->Drive1->drive(), w.Drive1->drive());
    }

    void defaultFolderButtons_data()
    {
        QTest::addColumn<bool>("storedBefore"); // a default folder was stored
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("folder"); // opened in the dialog's list first
        QTest::addColumn<QString>("stored"); // AutoJump afterwards; null: untouched
        QTest::newRow("OK") << false << "OK"
                            << "sub"
                            << "sub";
        // The root is the one folder whose path is nothing but a slash, and it must be stored as
        // it stands.
        QTest::newRow("OK at the root") << false << "OK"
                                        << "/"
                                        << "/";
        // The folder opened in the list is ignored here: the stored value becomes empty, not
        // "sub".
        QTest::newRow("Disabled") << true << "Disabled"
                                  << "sub"
                                  << "";
        QTest::newRow("Cancel") << true << "Cancel"
                                << "sub" << QString();
    }
    void defaultFolderButtons()
    {
        QFETCH(bool, storedBefore);
        QFETCH(QString, button);
        QFETCH(QString, folder);
        QFETCH(QString, stored);
        WindowTest t;
        // The real path is known only at run time, so the table says "sub" and the test puts this
        // path in its place, both for the folder to open and for the value expected.
        const QString sub = t.work.filePath("sub");
        QVERIFY(QDir().mkpath(sub));
        if (storedBefore)
            t.setSetting("AutoJump", t.work.path());
        Form1& w = t.start();
        // At the start the jump item is enabled exactly when a default folder is stored.
        QCOMPARE(w.goto1->isEnabled(), storedBefore);
        const QByteArray hive = fileBytes(hivePath(t));
        w.showForm2();
        Form2* f = w.form2();
        f->Dir1->setPath(folder == "sub" ? sub : folder);
        click(button == "OK" ? f->Command1 : button == "Disabled" ? f->Command3 : f->Command2);

        if (stored.isNull()) {
            // Cancel must leave the file the same byte for byte, even though another folder was
            // opened in the list.
            QCOMPARE(fileBytes(hivePath(t)), hive);
            QVERIFY(t.messages.isEmpty());
        } else {
            QCOMPARE(setting("AutoJump"), stored == "sub" ? sub : stored);
            QCOMPARE(texts(t.messages), QStringList { nextTime });
            QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
            QCOMPARE(t.messages[0].icon, forms::MsgIcon::None);
        }
        // The jump follows at once, without a restart.
        QCOMPARE(w.goto1->isEnabled(), stored.isNull() ? storedBefore : !stored.isEmpty());
        QTRY_VERIFY(!w.form2());
    }

    void defaultFolderDriveNotReady()
    {
        WindowTest t;
        // A mount table writes a space in a path as the octal escape \040, so the second entry
        // appears in the drive list as "/media/no disk". The test never creates that folder, which
        // makes the drive one that cannot be opened.
        writeFile(t.home.path() + "/mounts",
            "/dev/root / ext4 rw 0 0\n/dev/sdz1 /media/no\\040disk vfat rw 0 0\n");
        t.useMountTable(t.home.path() + "/mounts");
        Form1& w = t.start();
        w.showForm2();
        Form2* f = w.form2();
        // A folder that is not the drive's working folder.
        const QString folder = t.work.filePath("sub");
        QVERIFY(QDir().mkpath(folder));
        f->Dir1->setPath(folder);
        f->Drive1->setCurrentIndex(f->Drive1->findText("/media/no disk")); // as the user picks it
        QCOMPARE(texts(t.messages), QStringList { "Device is not accessible or ready" });
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        // The refused choice is taken back: the drive box returns to the root drive.
        QCOMPARE(f->Drive1->drive(), QString("/"));
        // Because this folder was picked on purpose away from the working folder, falling back to
        // a default place instead of the earlier one would fail here.
        QCOMPARE(f->Dir1->path(), folder);
        // Nothing was stored before the start, so a file here would mean that start-up or the
        // failed choice had written one.
        QVERIFY(!QFileInfo::exists(hivePath(t)));
    }

    void trayStartupDialog_data()
    {
        QTest::addColumn<QString>("stored"); // null: absent
        QTest::addColumn<bool>("enabledShown");
        QTest::addColumn<QString>("labelClicked"); // "Enabled", "Disabled" or none
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("written"); // null: nothing written
        QTest::newRow("absent, OK") << QString() << false << ""
                                    << "OK"
                                    << "";
        QTest::newRow("absent, Enabled, OK") << QString() << false << "Enabled"
                                             << "OK"
                                             << "1";
        QTest::newRow("1, Disabled, OK") << "1" << true << "Disabled"
                                         << "OK"
                                         << "";
        // OK stores one of two values, "1" for Enabled and empty for Disabled. It does not keep
        // the old text, so "0" turns into an empty value.
        QTest::newRow("0 set elsewhere, OK") << "0" << false << ""
                                             << "OK"
                                             << "";
        QTest::newRow("1, Disabled, Cancel") << "1" << true << "Disabled"
                                             << "Cancel" << QString();
    }
    void trayStartupDialog()
    {
        QFETCH(QString, stored);
        QFETCH(bool, enabledShown);
        QFETCH(QString, labelClicked);
        QFETCH(QString, button);
        QFETCH(QString, written);
        WindowTest t;
        if (!stored.isNull())
            t.setSetting("TrayIcon", stored);
        Form1& w = t.start();
        const QByteArray hive = fileBytes(hivePath(t));
        w.showForm5();
        Form5* f = w.form5();
        QCOMPARE(f->windowTitle(), QString("Minimize to TrayIcon"));
        // Option2 stands for Enabled and Option1 for Disabled. An absent value and "0" both open
        // as Disabled.
        QCOMPARE(f->Option2->isChecked(), enabledShown);
        QCOMPARE(f->Option1->isChecked(), !enabledShown);
        if (!labelClicked.isEmpty()) {
            // The words beside the radio buttons are separate labels, and a click on one must move
            // the choice as well.
            click(labelClicked == "Enabled" ? f->Label2 : f->Label3);
            QCOMPARE(f->Option2->isChecked(), labelClicked == "Enabled");
        }
        click(button == "OK" ? f->Command1 : f->Command2);
        if (written.isNull()) {
            QCOMPARE(fileBytes(hivePath(t)), hive);
            QVERIFY(t.messages.isEmpty());
        } else {
            // Searching the file for the whole entry tells an empty value from a missing one: for
            // Disabled, "TrayIcon"="" must really be there.
            QVERIFY(fileBytes(hivePath(t)).contains("\"TrayIcon\"=\"" + written.toUtf8() + '"'));
            QCOMPARE(texts(t.messages), QStringList { nextTime });
        }
        QTRY_VERIFY(!w.form5());
        // The setting acts at the next start, not now.
        QVERIFY(w.isVisible() || !w.isInTray());
    }

    void failedWriteIsReported_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("a box of the properties") << "box";
        QTest::newRow("default folder, OK") << "folder OK";
        QTest::newRow("default folder, Disabled") << "folder Disabled";
        QTest::newRow("tray start-up, OK") << "tray OK";
    }
    void failedWriteIsReported()
    {
        QFETCH(QString, action);
        WindowTest t;
        // With a default folder stored, the Disabled button can be pressed and the jump item
        // starts out enabled, which the last checks rely on.
        t.setSetting("AutoJump", t.work.path());
        Form1& w = t.start();
        w.option->trigger();
        Form11* properties = w.form11();
        w.showForm2();
        w.showForm5();
        // Writes are blocked only after all three dialogs are open, so they fill themselves from a
        // readable store and only the press that follows meets the failure.
        blockWrites(t);

        QWidget* dialog = nullptr;
        if (action == "box") {
            click(properties->Check1);
            QVERIFY(!properties->Check1->isChecked()); // back as it is stored
            dialog = properties;
        } else if (action.startsWith("folder")) {
            click(action.endsWith("OK") ? w.form2()->Command1 : w.form2()->Command3);
            dialog = w.form2();
        } else {
            // Choosing Enabled first makes OK try to store a changed value.
            click(w.form5()->Label2);
            click(w.form5()->Command1);
            dialog = w.form5();
        }
        // Said in a critical box, naming the file; no confirmation; the dialog stays open.
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        // The text is passed along as the failure note, so a mismatch shows what was said instead.
        QVERIFY2(t.messages[0].text.contains(hivePath(t)), qPrintable(t.messages[0].text));
        // Lets waiting events run once. A dialog that had asked to be closed later would otherwise
        // still look open in the next checks.
        QTest::qWait(0);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(w.form11() && w.form2() && w.form5());
        // The failed "folder Disabled" must not switch the jump off, as the default folder was not
        // removed by it.
        QVERIFY(w.goto1->isEnabled());
        // The obstacle is unchanged, so the failed write neither replaced it nor wrote into it.
        QCOMPARE(fileBytes(t.home.configHome() + "/lumora-viewer"), QByteArray("in the way"));
    }
};

// These tests press real widgets, so they need the full application object that this macro
// creates.
QTEST_MAIN(PreferencesTest)
#include "tst_preferences.moc"
