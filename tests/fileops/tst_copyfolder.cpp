// SPDX-License-Identifier: GPL-2.0-or-later
// The dialog that copies the selected file to a chosen folder, on real folders and files and
// the real hive file: its load, its folder and drive changes, OK and Cancel.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "app/Form1.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/drives.h"
#include "app/forms/file_list.h"
#include "app/forms/services.h"
#include "app/settings/Registry.h"
#include "fileops/Form10.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

// Exercises the copy dialog through its own controls, with the main window supplying the selected
// file. A test prepares folders, settings and drives first, starts the window, opens the dialog
// and then clicks OK or Cancel. Results are checked in the recorded messages, the dialog's caption
// and lists, the bytes on disk and the stored CopyPath setting. That setting carries the
// destination from one opening to the next: Cancel stores the folder shown, and OK stores it only
// after a successful copy.
const QString threePoints = QStringLiteral(
    "1) The File is not accessible!  OR    2) Make sure the folder is not the same as the "
    "original folder!  OR   3)Make Sure your storage media has enough disk space ");

QString copyPath()
{
    // Read from the stored settings and not from the dialog, so it shows what a later opening
    // would find. The tests expect an empty text while nothing has been stored.
    return Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, "CopyPath");
}

// Shows the file in the main window, as a click on it does.

Form10& openDialog(Form1& w)
{
    // The same call opens the dialog or brings an open one forward. The reference returned is good
    // only until Cancel closes the dialog.
    w.selectfolder_Click();
    Q_ASSERT(w.form10());
    return *w.form10();
}

// A drive table with the root and /home as drives, and a drive that is not ready.
void useTwoDrives(WindowTest& t)
{
    const QString table = t.home.path() + "/mounts";
    // In a mount table \040 is the octal escape for a space, so the last entry is "/media/no
    // disk". No test creates that folder, which makes it the drive that is not ready. Callers
    // install the table before starting the window.
    writeFile(table,
        "/dev/root / ext4 rw 0 0\n/dev/sdb1 /home ext4 rw 0 0\n"
        "/dev/sdz1 /media/no\\040disk vfat rw 0 0\n");
    t.useMountTable(table);
}

// Records, with each message, the dialog's caption at that moment.
class CaptionAtMessage : public forms::MessageService
{
public:
    // Only references are kept, so the log, the caption list and the window must outlive this
    // service.
    CaptionAtMessage(QList<ShownMessage>& log, QStringList& captions, const Form1& window)
        : log_(log)
        , captions_(captions)
        , window_(window)
    { }
    void show(const QString& text, forms::MsgIcon icon, const QString& caption) override
    {
        // Writes to the same list the other checks read, so replacing the message service loses no
        // messages.
        log_.append({ text, icon, caption });
        // An empty text is added when no dialog is open, so captions gain one entry for every
        // message recorded here.
        captions_.append(window_.form10() ? window_.form10()->windowTitle() : QString());
    }

private:
    QList<ShownMessage>& log_;
    QStringList& captions_;
    const Form1& window_;
};

} // namespace

class CopyFolderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstUseOpensAtMainFolderAndCancelRemembersIt()
    {
        WindowTest t;
        Form1& w = t.start();
        Form10& f = openDialog(w);
        QVERIFY(t.messages.isEmpty());
        QCOMPARE(f.windowTitle(), "Copy File From " + t.work.path());
        QCOMPARE(f.Dir1->path(), t.work.path());
        QCOMPARE(f.File1->path(), t.work.path());
        QCOMPARE(f.Label1->text(), t.work.path());
        // The expected drive is looked up, not written out, because the temporary folder may lie
        // on any mount.
        QCOMPARE(f.Drive1->drive(), forms::services().drives().driveOf(t.work.path()).text());
        QCOMPARE(f.size(), QSize(233, 313));

        // Cancel stores the folder shown, even with nothing copied, and closes the dialog;
        // the next opening starts there.
        const QString sub = t.work.filePath("sub");
        QVERIFY(QDir().mkdir(sub));
        f.Dir1->setPath(sub);
        // Changing the folder stores nothing by itself; the setting is still empty here and is
        // written by the Cancel click that follows.
        QCOMPARE(copyPath(), QString());
        f.Command2->click();
        QCOMPARE(copyPath(), sub);
        // The dialog may go away only once events have run, so its absence is waited for. f must
        // not be used after this.
        QTRY_VERIFY(!w.form10());
        Form10& again = openDialog(w);
        QCOMPARE(again.Dir1->path(), sub);
        QCOMPARE(again.Label1->text(), sub);
        QCOMPARE(again.windowTitle(), "Copy File From " + t.work.path());
    }

    void onlyCancelCloses()
    {
        WindowTest t;
        Form1& w = t.start();
        Form10& f = openDialog(w);
        f.show();
        QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // close() returns false when the dialog ignores the close event, so hiding the button is
        // not its only protection.
        QVERIFY(!f.close()); // as the window manager asks
        QVERIFY(f.isVisible());
        // Opening it again only brings it forward: the same dialog, its load not run again.
        f.setWindowTitle("kept");
        QCOMPARE(&openDialog(w), &f);
        QCOMPARE(f.windowTitle(), QString("kept"));
        f.Command2->click();
        QTRY_VERIFY(!w.form10());
    }

    void rememberedFolder_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::newRow("exists") << "exists";
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("on another drive than the main window's") << "other drive";
    }
    void rememberedFolder()
    {
        QFETCH(QString, remembered);
        WindowTest t;
        const QString dest = t.work.filePath("dest");
        // In the "deleted" case the folder is never made; the setting simply names a path that
        // does not exist.
        if (remembered != "deleted")
            QVERIFY(QDir().mkdir(dest));
        t.setSetting("CopyPath", dest);
        QString mainFolder = t.work.path();
        if (remembered == "other drive") {
            if (!QFileInfo("/home").isDir())
                QSKIP("needs a /home folder to serve as a second drive");
            useTwoDrives(t);
        }
        Form1& w = t.start();
        if (remembered == "other drive") {
            // The main window, and with it the process, on the other drive.
            w.Drive1->setDrive("/home");
            // The caption must name the main window's folder, while the lists must show the
            // remembered one. With both on one drive, a mix-up of the drives would go unnoticed.
            mainFolder = "/home";
            QCOMPARE(w.Dir1->path(), mainFolder);
        }
        Form10& f = openDialog(w);
        if (remembered == "deleted") {
            QCOMPARE(t.messages.size(), 1);
            QCOMPARE(t.messages[0].text, QString("Last Path not found"));
            QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
            QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
            // The design caption, an empty Label1, the lists at the current folder.
            QCOMPARE(f.windowTitle(), QString("Select the Destination Folder"));
            QCOMPARE(f.Label1->text(), QString());
            QCOMPARE(f.Dir1->path(), t.work.path());
            QCOMPARE(f.File1->path(), t.work.path());
            return;
        }
        QVERIFY(t.messages.isEmpty());
        QCOMPARE(f.windowTitle(), "Copy File From " + mainFolder);
        QCOMPARE(f.Dir1->path(), dest);
        QCOMPARE(f.File1->path(), dest);
        QCOMPARE(f.Label1->text(), dest);
        // The dialog's drive follows the remembered folder: with the main window on /home, it must
        // still be the root.
        QCOMPARE(f.Drive1->drive(), QString("/"));
    }

    void driveNotReadyFallsBackToHomeDrive()
    {
        WindowTest t;
        if (!QFileInfo("/home").isDir())
            QSKIP("needs a /home folder to serve as a second drive");
        useTwoDrives(t);
        Form1& w = t.start();
        Form10& f = openDialog(w);
        // Moves away from the home drive first. Without this step the dialog would already be
        // where the fallback leads, and the checks at the end would pass even if nothing happened.
        f.Drive1->setDrive("/home");
        QCOMPARE(f.Dir1->path(), QString("/home"));
        QCOMPARE(f.Label1->text(), QString("/home"));
        f.Drive1->setCurrentIndex(f.Drive1->findText("/media/no disk")); // as the user picks it
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("Device is not accessible or ready"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        // Drive C: (the home folder's drive, here the root) at its working folder.
        QCOMPARE(f.Drive1->drive(), QString("/"));
        QCOMPARE(f.Dir1->path(), t.work.path());
        QCOMPARE(f.Label1->text(), t.work.path());
    }

    void ok_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("copied") << ""
                                << "Process Completed!";
        QTest::newRow("no file selected") << "nothing selected"
                                          << "No File Selected!";
        // The three points, then the system's own reason for the step that failed.
        const auto failed = [](int error) {
            // Built from the same strerror text the message ends with, so the comparison does not
            // depend on the language of the system's messages.
            return threePoints + "\n\n" + QString::fromLocal8Bit(std::strerror(error));
        };
        // The work folder is writable, as the test has just put a picture in it, yet the reason
        // expected for copying a file onto itself is the one for EACCES.
        QTest::newRow("destination is the source folder") << "same folder" << failed(EACCES);
        QTest::newRow("source gone") << "source gone" << failed(ENOENT);
        QTest::newRow("read-only file at the destination") << "read-only target" << failed(EACCES);
        QTest::newRow("destination folder gone") << "folder gone" << failed(ENOENT);
    }
    void ok()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        WindowTest t;
        const QString source = t.writePicture("a.bmp", { 20, 10 });
        // Read before any step that can remove or overwrite the source, so it can stand as the
        // reference for both the copy and the untouched original.
        const QByteArray picture = fileBytes(source);
        const QString dest = t.work.filePath("dest");
        QVERIFY(QDir().mkdir(dest));
        if (fault == "read-only target") {
            writeFile(dest + "/a.bmp", "kept");
            // Only the file is read-only. Its folder remains writable, so replacing the file by a
            // rename would succeed; the case requires that it is refused and keeps its content.
            QFile::setPermissions(dest + "/a.bmp", QFile::ReadOwner);
        }
        Form1& w = t.start();
        QStringList captions;
        // Created after the window it refers to and after the caption list, so it is destroyed
        // before either of them.
        const forms::ScopedService<forms::MessageService> recordCaptions(
            std::make_unique<CaptionAtMessage>(t.messages, captions, w));
        if (fault != "nothing selected")
            showFile(w, "a.bmp");
        // Removed only after it was selected, so OK gets past the selection check and fails on the
        // file itself.
        if (fault == "source gone")
            QVERIFY(QFile::remove(source));
        Form10& f = openDialog(w);
        // Without this step the dialog stays at the work folder, its place on first use, which is
        // where the source lies.
        if (fault != "same folder")
            f.Dir1->setPath(dest);
        // Removed after the dialog has moved into it, so the failure comes at OK and not when the
        // folder is chosen.
        if (fault == "folder gone")
            QVERIFY(QDir(dest).removeRecursively());
        const QString caption = f.windowTitle();
        f.Command1->click();

        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, message);
        QCOMPARE(f.windowTitle(), caption);
        QVERIFY(w.form10()); // stays open for the next file
        if (fault.isEmpty()) {
            QCOMPARE(t.messages[0].icon, forms::MsgIcon::None);
            QCOMPARE(t.messages[0].caption, QString("Copy..."));
            // On success the caption is already restored when the message appears. On a failed
            // copy it still reads "Copying..." at that moment and is restored afterwards.
            QCOMPARE(captions[0], caption);
            QCOMPARE(fileBytes(dest + "/a.bmp"), picture);
            QCOMPARE(copyPath(), dest);
            return;
        }
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
        QCOMPARE(t.messages[0].caption,
            QString(fault == "nothing selected" ? "Lumora Viewer" : "Lumora Viewer 99"));
        if (message.startsWith(threePoints))
            QCOMPARE(captions[0], QString("Copying...")); // the caption comes back after it
        // A failed OK must not remember the folder, or the next opening would start at a
        // destination that never worked.
        QCOMPARE(copyPath(), QString());
        if (fault != "source gone")
            QCOMPARE(fileBytes(source), picture);
        // A missing file reads as empty bytes, so the empty expectation means that no copy with
        // content was left.
        QCOMPARE(fileBytes(dest + "/a.bmp"), QByteArray(fault == "read-only target" ? "kept" : ""));
        if (fault != "folder gone")
            QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                fault == "read-only target" ? QStringList { "a.bmp" } : QStringList());
    }

    void secondOkReplacesFirstCopy()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        t.writePicture("b.bmp", { 30, 40 });
        const QString dest = t.work.filePath("dest");
        QVERIFY(QDir().mkdir(dest));
        Form1& w = t.start();
        Form10& f = openDialog(w);
        // The dialog is opened before any file is selected, so OK has to look up the selection at
        // each click and not when the dialog loads.
        f.Dir1->setPath(dest);
        showFile(w, "a.bmp");
        f.Command1->click();
        // The file changes between two OKs; then another file is chosen in the main window.
        t.writePicture("a.bmp", { 50, 60 });
        f.Command1->click();
        // The picture grew from 20 x 10 to 50 x 60 between the clicks, so a first copy left in
        // place, or old content written again, would differ.
        QCOMPARE(fileBytes(dest + "/a.bmp"), fileBytes(t.work.filePath("a.bmp")));
        showFile(w, "b.bmp");
        f.Command1->click();
        QCOMPARE(fileBytes(dest + "/b.bmp"), fileBytes(t.work.filePath("b.bmp")));
        // One message for each OK: replacing the earlier copy brings no question and no error.
        QCOMPARE(t.messages.size(), 3);
        for (const ShownMessage& m : t.messages)
            QCOMPARE(m.text, QString("Process Completed!"));
    }
};

QTEST_MAIN(CopyFolderTest)
#include "tst_copyfolder.moc"
