// SPDX-License-Identifier: GPL-2.0-or-later
// The folder browser on real folders: filter, folder changes, refresh, drives that are not
// ready, folders that vanish, and the jump to the default folder.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Form1.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/drop_down.h"
#include "app/forms/file_list.h"
#include "app/forms/folder_reader.h"
#include "app/forms/image_control.h"
#include "app/forms/native_name.h"
#include "tests/support/permissions.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

// Reads the names through entry() and not the text on display, which can differ for a name that is
// not valid UTF-8.
QStringList entries(const forms::FileListBox* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->entry(i);
    return names;
}

// Makes a file of one byte, or cuts an existing one down to it. That is enough where a test looks
// at names alone, but it is no picture that could be loaded. A failed QVERIFY leaves just this
// function, not the test that called it.
void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Finds the row by the full path kept in Qt::UserRole, so a folder is found even when its shown
// text differs from its name. The window should be on show, so that the row has a place to click.
void doubleClickFolder(forms::DirListBox* dir, const QString& path)
{
    for (int row = 0; row < dir->count(); ++row) {
        if (dir->item(row)->data(Qt::UserRole).toString() == path) {
            // The point is worked out once, before the clicks, and the function returns right
            // after them, because opening the folder can replace the rows being walked.
            const QPoint at = dir->visualItemRect(dir->item(row)).center();
            QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(dir->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    }
    QFAIL(qPrintable("no entry for " + path));
}

} // namespace

// Each test builds its own WindowTest, prepares files in its work folder, and calls start() to get
// the main window, which opens on that folder. Message boxes are recorded in t.messages instead of
// waiting for an answer, and t.ends counts how often the program was asked to end.
class BrowserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filter_data()
    {
        // The expected names are in the order the list shows them. The letters a to q at their
        // start fix that order, so the rows test the filter and not the sorting.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("all readable, any letter case")
            << "ALL Readable Format"
            << QStringList { "a.BMP", "b.gif", "c.JPG", "d.ico", "e.Cur", "f.rle", "g.DIB", "h.wmf",
                   "i.EMF", "k.jpeg", "l.JPE", "m.jfif", "n.png", "o.webp", "p.tif", "q.TIFF" };
        QTest::newRow("every name of a JPEG")
            << "*.jpg;*.jpeg;*.jpe;*.jfif" << QStringList { "c.JPG", "k.jpeg", "l.JPE", "m.jfif" };
        QTest::newRow("TIFF") << "*.tif;*.tiff" << QStringList { "p.tif", "q.TIFF" };
        QTest::newRow("gif only") << "*.gif" << QStringList { "b.gif" };
        QTest::newRow("metafiles and bitmaps")
            << "*.Rle;*.Dib;*.Wmf;*.Emf" << QStringList { "f.rle", "g.DIB", "h.wmf", "i.EMF" };
        QTest::newRow("icons") << "*.ico;*.cur" << QStringList { "d.ico", "e.Cur" };
    }
    void filter()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, listed);
        WindowTest t;
        // Eighteen files are made, and j.txt and r.svg are expected in no row. The mixed letter
        // case shows that "*.gif" and "*.Dib" match whatever the case of the ending.
        for (const char* name : { "a.BMP", "b.gif", "c.JPG", "d.ico", "e.Cur", "f.rle", "g.DIB",
                 "h.wmf", "i.EMF", "j.txt", "k.jpeg", "l.JPE", "m.jfif", "n.png", "o.webp", "p.tif",
                 "q.TIFF", "r.svg" })
            touch(t.work.filePath(name));
        Form1& w = t.start();
        w.Combo1->setText("*.bmp"); // from elsewhere, so that every row is a change
        w.Combo1->setText(entry);
        // Both lists must follow the drop-down: File1 and File2 carry the same pattern and so the
        // same names.
        QCOMPARE(entries(w.File1), listed);
        QCOMPARE(entries(w.File2), listed);
        QCOMPARE(w.File2->pattern(), w.File1->pattern());
        // The first entry is a caption that stands for the full list of patterns; the other
        // entries are themselves the pattern.
        QCOMPARE(w.File1->pattern(),
            entry == "ALL Readable Format" ? QString(
                "*.bmp;*.gif;*.jpg;*.ico;*.cur;*.Rle;*.Dib;*.Wmf;*.Emf;*.jpeg;*.jpe;*.jfif;"
                "*.png;*.webp;*.tif;*.tiff")
                                           : entry);
    }

    void naturalOrderAfterStartup()
    {
        WindowTest t;
        // Digits count as a number and letter case is ignored, so 1, 2, 10 is the order wanted.
        // Plain character order would put "IMG2.bmp" first and "img10.bmp" before "img2.bmp". The
        // files are made in another order than the one expected.
        for (const char* name : { "img10.bmp", "IMG2.bmp", "img1.bmp" })
            touch(t.work.filePath(name));
        Form1& w = t.start();
        QCOMPARE(entries(w.File1), QStringList({ "img1.bmp", "IMG2.bmp", "img10.bmp" }));
    }

    void doubleClickOpensFolder()
    {
        WindowTest t;
        const QString sub = t.work.filePath("holiday");
        QDir().mkpath(sub);
        touch(sub + "/x.gif");
        Form1& w = t.start();
        w.show();
        // File3 is put on the starting folder by hand so that the later check can tell that
        // opening a folder in Dir1 leaves it alone.
        w.File3->setPath(t.work.path());
        // A text no code would write here, so an empty label afterwards proves that the folder
        // change cleared it.
        w.Label7->setText("stale");
        doubleClickFolder(w.Dir1, sub);
        QCOMPARE(w.Dir1->path(), sub);
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + sub);
        QCOMPARE(entries(w.File1), QStringList { "x.gif" });
        QCOMPARE(w.Label7->text(), QString());
        // 179 x 36 is the size of the banner, the picture on show while no file is.
        QCOMPARE(w.Image1->picture().size(), QSize(179, 36));
        QCOMPARE(w.File3->path(), t.work.path());
        // The process follows the browser.
        QCOMPARE(QDir::currentPath(), sub);
        // A single click only highlights.
        const QPoint parentRow = w.Dir1->visualItemRect(w.Dir1->item(0)).center();
        QTest::mouseClick(w.Dir1->viewport(), Qt::LeftButton, {}, parentRow);
        QCOMPARE(w.Dir1->path(), sub);
    }

    // A folder whose name is not UTF-8 shows its stray byte as a replacement character, opens,
    // and becomes the process's working folder under its real bytes.
    void folderNamedInLatin1Opens()
    {
        WindowTest t;
        // The byte 0xE9 is é in Latin-1; at the end of a name it is an incomplete sequence in
        // UTF-8. The path is built as bytes and passed to mkdir() directly, so no text conversion
        // can alter it.
        const QByteArray bytes = forms::nativePath(t.work.path()) + "/caf\xe9";
        QCOMPARE(::mkdir(bytes.constData(), 0755), 0);
        Form1& w = t.start();
        w.show();
        const QString sub = forms::nameFromNative(bytes);
        QStringList shown;
        for (int row = 0; row < w.Dir1->count(); ++row)
            shown << w.Dir1->item(row)->text().trimmed();
        // The row shows "caf" and U+FFFD. The list of shown names is printed on failure, as the
        // stray character is hard to tell from others.
        QVERIFY2(shown.contains(QString("caf") + QChar::ReplacementCharacter),
            qPrintable(shown.join('|')));
        doubleClickFolder(w.Dir1, sub);
        // The path must turn back into the very bytes it came from; a conversion that kept just
        // the replacement character would lose the 0xE9.
        QCOMPARE(forms::nativePath(w.Dir1->path()), bytes);
        // getcwd() gives the kernel's own bytes, so this check does not pass through the name
        // conversion under test.
        char here[4096];
        QVERIFY(::getcwd(here, sizeof here));
        QCOMPARE(QByteArray(here), bytes);
    }

    void rootCaption()
    {
        WindowTest t;
        Form1& w = t.start();
        // The root ends in its own slash, and the caption must show it once.
        w.Dir1->setPath("/");
        QCOMPARE(w.windowTitle(), QString("Lumora Viewer 99  - /"));
    }

    void refreshShowsNewFile()
    {
        WindowTest t;
        touch(t.work.filePath("a.gif"));
        Form1& w = t.start();
        // A file is chosen first so that the refresh has a choice to clear, which the last line
        // checks.
        w.File1->setCurrentIndex(w.File1->model()->index(0, 0));
        QCOMPARE(w.File1->fileName(), QString("a.gif"));
        touch(t.work.filePath("b.gif"));
        w.refresh1_Click();
        QCOMPARE(entries(w.File1), QStringList({ "a.gif", "b.gif" }));
        QCOMPARE(w.File1->fileName(), QString());
    }

    void driveNotReady()
    {
        WindowTest t;
        QFile table(t.home.path() + "/mounts");
        QVERIFY(table.open(QIODevice::WriteOnly));
        // In a mount table the second field is the mount point and a space in it is written as
        // \040, so the third line stands for "/media/no disk". The backslash is doubled to reach
        // the file as it is.
        table.write("/dev/root / ext4 rw 0 0\n"
                    "proc /proc proc rw 0 0\n"
                    "/dev/sdz1 /media/no\\040disk vfat rw 0 0\n");
        // Closing writes the buffered lines out; the table must be complete and named before
        // start() fills the drive list.
        table.close();
        t.useMountTable(table.fileName());
        Form1& w = t.start();
        const int missing = w.Drive1->findText("/media/no disk");
        QVERIFY(missing >= 0);
        // The proc entry has no files to browse and must not be offered as a drive.
        QCOMPARE(w.Drive1->findText("/proc"), -1);
        w.Drive1->setCurrentIndex(missing); // as the user picks it
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("Device is not accessible or ready"));
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
        // After the one message the folder is unchanged and the drive list is back on the drive of
        // that folder, not on the one that failed.
        QCOMPARE(w.Dir1->path(), t.work.path());
        QCOMPARE(w.Drive1->drive(), QString("/"));
    }

    // The drive of the folder shown goes away, and drive C: is not ready either: the recovery
    // reports each failed drive and stops, where it would otherwise swing between the two.
    void driveRecoveryStops()
    {
        WindowTest t;
        // The folder has to be a real one under /media to stand as a drive that works at first.
        // Making it there needs rights the user may lack, in which case the test is skipped.
        QTemporaryDir stick("/media/lumora-test-XXXXXX");
        if (!stick.isValid())
            QSKIP("no folder can be made under /media to stand for a removable drive");
        const QString other = stick.path() + "-c"; // a drive that is never there
        writeFile(t.home.path() + "/mounts",
            ("/dev/lumora-test1 " + stick.path() + " vfat rw 0 0\n/dev/lumora-test2 " + other
                + " ext4 rw 0 0\n")
                .toUtf8());
        t.useMountTable(t.home.path() + "/mounts");
        QVERIFY(QDir().mkpath(stick.filePath("photos")));
        Form1& w = t.start();
        // The drive must be reached while it still exists; the check of drive() makes sure that
        // the refresh later starts from the stick.
        w.Drive1->setDrive(stick.path());
        w.Dir1->setPath(stick.filePath("photos"));
        QCOMPARE(w.Drive1->drive(), stick.path());
        // HOME changes after the window is open, so the missing drive first matters in the
        // recovery.
        qputenv("HOME", (other + "/user").toUtf8()); // drive C: is the drive not there
        QVERIFY(stick.remove());
        // Drops what came before, so that the messages counted below are those of the refresh
        // alone.
        t.messages.clear();
        w.refresh1_Click();
        QStringList shown;
        for (const ShownMessage& m : t.messages)
            shown << m.text;
        const QString notReady = "Device is not accessible or ready";
        // The exact list matters: a fourth message would mean that the recovery went round once
        // more. The program must not end itself either.
        QCOMPARE(shown, QStringList({ notReady, notReady, notReady }));
        QCOMPARE(t.ends, 0);
    }

    void vanishedFolderRecovers()
    {
        WindowTest t;
        // Just this folder disappears while its parent stays, so the recovery has somewhere to go
        // and must manage without a message.
        const QString sub = t.work.filePath("gone");
        QDir().mkpath(sub);
        Form1& w = t.start();
        w.Dir1->setPath(sub);
        QCOMPARE(w.Dir1->path(), sub);
        QVERIFY(QDir(sub).removeRecursively());
        w.refresh1_Click();
        // The test does not fix which folder is chosen, just that it exists and that the caption
        // names it.
        QVERIFY(QDir(w.Dir1->path()).exists());
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + w.Dir1->path());
        QVERIFY(t.messages.isEmpty());
    }

    void folderThatCannotBeListedResets_data()
    {
        QTest::addColumn<bool>("byPermission"); // else the folder is removed
        QTest::addColumn<bool>("click"); // the file clicked again, else Ctrl+R
        QTest::addColumn<QString>("filter");
        const QString all = "ALL Readable Format";
        QTest::newRow("removed, refresh") << false << false << all;
        QTest::newRow("removed, click") << false << true << all;
        QTest::newRow("removed, click, bitmaps only") << false << true << "*.bmp";
        QTest::newRow("unreadable, refresh") << true << false << all;
        QTest::newRow("unreadable, click") << true << true << all;
        QTest::newRow("unreadable, refresh, bitmaps only") << true << false << "*.bmp";
    }
    void folderThatCannotBeListedResets()
    {
        // A picture of the folder is on show when the folder can no longer be listed: the
        // recovery resets everything, somewhere that can be listed.
        QFETCH(bool, byPermission);
        QFETCH(bool, click);
        QFETCH(QString, filter);
        // Filled in for the permission rows alone, and declared ahead of WindowTest so that it is
        // released after it. Without the hold, root would read the folder in spite of its mode
        // bits and the rows would test nothing.
        std::optional<ModeBitsHold> hold; // even root cannot list the unreadable folder
        if (byPermission)
            hold.emplace();
        WindowTest t;
        const QString folder = t.work.filePath("unread");
        QDir().mkpath(folder);
        // This must be a real picture, unlike the files touch() makes, because the click below
        // loads it.
        QImage(20, 10, QImage::Format_RGB32).save(folder + "/ok.bmp");
        Form1& w = t.start();
        w.show();
        w.Dir1->setPath(folder);
        w.Combo1->setText(filter);
        w.File1->setCurrentIndex(w.File1->model()->index(0, 0));
        w.File1_Click();
        // Confirms that the picture is on show before the folder is broken; otherwise the empty
        // labels checked later would prove nothing.
        QCOMPARE(w.Label3->text(), folder + "/ok.bmp");
        if (byPermission)
            QVERIFY(QFile::setPermissions(folder, {}));
        else
            QVERIFY(QDir(folder).removeRecursively());

        if (click)
            w.File1_Click();
        else
            w.refresh1->trigger();
        // The rights come back before the checks, because a failed check leaves the test at once
        // and the folder could then not be emptied and removed.
        if (byPermission)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString shown = w.Dir1->path();
        // The new folder must differ from the broken one and also be listable, since a folder can
        // exist and still refuse to be read.
        QVERIFY2(shown != folder && forms::canList(shown), qPrintable(shown));
        QCOMPARE(w.File1->path(), shown);
        QCOMPARE(w.File1->fileName(), QString());
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + shown);
        QCOMPARE(w.Image1->picture().size(), QSize(179, 36));
        // The joined text is empty only if all four labels are.
        QCOMPARE(
            w.Label3->text() + w.Label7->text() + w.Label8->text() + w.Label9->text(), QString());
        // The click's failure puts the full filter back; the refresh keeps the one chosen.
        QCOMPARE(w.Combo1->text(), click ? QString("ALL Readable Format") : filter);
        QCOMPARE(w.File1->pattern(), w.File2->pattern());
        // The click reports its failure once; the refresh recovers silently.
        QCOMPARE(t.messages.size(), click ? 1 : 0);
    }

    void folderFailingTwiceStops()
    {
        // The folder shown and the working folder of its drive are both gone: the recovery
        // fails too, and must neither loop nor end the program.
        WindowTest t;
        // Two levels are made and the whole work folder is removed, so neither the folder shown
        // nor its parents up to there remain to fall back on.
        const QString sub = t.work.filePath("a/b");
        QDir().mkpath(sub);
        Form1& w = t.start();
        w.Dir1->setPath(sub);
        QVERIFY(QDir(t.work.path()).removeRecursively());
        w.refresh1_Click();
        w.Combo1_Change();
        // Both calls return, the program was not asked to end, and the two together may give at
        // most two messages.
        QCOMPARE(t.ends, 0);
        QVERIFY(t.messages.size() <= 2);
    }

    void patternThatCannotBeApplied()
    {
        WindowTest t;
        const QString sub = t.work.filePath("gone");
        QDir().mkpath(sub);
        Form1& w = t.start();
        w.Dir1->setPath(sub);
        // Setting the text already applies "*.gif", so the list is then given "*.bmp" by hand.
        // That way Combo1_Change() has a different pattern to apply once the folder is gone.
        w.Combo1->setText("*.gif");
        w.File1->setPattern("*.bmp");
        QVERIFY(QDir(sub).removeRecursively());
        w.Combo1_Change(); // applies "*.gif" to a folder that is gone
        // Stands before the lines that read messages[0], which must not be reached with an empty
        // list.
        QVERIFY(!t.messages.isEmpty());
        QCOMPARE(t.messages[0].text, QString("This action is not allowed in this application!"));
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer -Error"));
        QCOMPARE(w.Combo1->text(), QString("ALL Readable Format"));
        // The full pattern fails on the same folder; the refresh still moves on.
        QVERIFY(forms::canList(w.Dir1->path()));
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + w.Dir1->path());
        QCOMPARE(w.File1->path(), w.Dir1->path());
    }

    void jumpToDefaultFolder_data()
    {
        // With nothing stored the command switches itself off. A stored folder that is gone leaves
        // it enabled but the browser where it was; one that exists is opened.
        QTest::addColumn<QString>("stored"); // "": none, "missing": a folder that is gone
        QTest::addColumn<bool>("enabledAfter");
        QTest::addColumn<bool>("moves");
        QTest::newRow("none stored") << "" << false << false;
        QTest::newRow("folder gone") << "missing" << true << false;
        QTest::newRow("folder there") << "there" << true << true;
    }
    void jumpToDefaultFolder()
    {
        QFETCH(QString, stored);
        QFETCH(bool, enabledAfter);
        QFETCH(bool, moves);
        WindowTest t;
        touch(t.work.filePath("a.gif"));
        QDir().mkpath(t.work.filePath("there"));
        Form1& w = t.start();
        // Enabled by hand, so that a disabled command afterwards can only be the doing of the
        // click.
        w.goto1->setEnabled(true);
        // Stored after the window has started, so the click has to read the setting itself. With
        // an empty value no setting is written, and "missing" names a folder that was not made.
        if (!stored.isEmpty())
            t.setSetting("AutoJump", t.work.filePath(stored));
        // A chosen file lets the check below see the refresh, which clears the choice even when
        // the stored folder is gone.
        w.File1->setCurrentIndex(w.File1->model()->index(0, 0));
        w.goto1_Click();
        QCOMPARE(w.goto1->isEnabled(), enabledAfter);
        QCOMPARE(w.Dir1->path(), moves ? t.work.filePath("there") : t.work.path());
        if (!stored.isEmpty())
            QCOMPARE(w.File1->fileName(), QString()); // the refresh ran
        QVERIFY(t.messages.isEmpty());
    }
};

// Supplies main() with a QApplication and runs each private slot, those with a _data partner once
// per row. The moc file is included after it because the class is declared in this source file and
// not in a header.
QTEST_MAIN(BrowserTest)
#include "tst_browser.moc"
