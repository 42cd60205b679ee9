// SPDX-License-Identifier: GPL-2.0-or-later
// A file or folder given on the command line or by a later start, opened in the real window
// on real folders and pictures: the browser goes to its folder and the file is shown as a
// click shows it, or refused as a click refuses it.
#include <QAction>
#include <QLabel>
#include <QTest>

#include <cstdio>

#include "app/Form1.h"
#include "app/forms/dir_list.h"
#include "app/forms/drop_down.h"
#include "app/forms/file_list.h"
#include "app/forms/native_name.h"
#include "tests/support/permissions.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

// Every title check compares the whole string, so both spaces before the dash count. What follows
// the prefix is the full path of the picture shown, or the folder alone when no file is shown.
const QString titlePrefix = QStringLiteral("Lumora Viewer 99  - ");
const QString notSupported = QStringLiteral(
    "This File Type is not supported yet in this version or the file is not accessible!");

// Picture and Text say what the bytes are, whatever the name claims, so a row can give a text file
// the name of a bitmap.
enum class Content { Picture, Text, Folder };

// Makes `relative` (native bytes, below the test's working folder) and returns its path.
QString make(WindowTest& t, const QByteArray& relative, Content content)
{
    // Joined as bytes, not as text, so a name that is not UTF-8 reaches the disk unchanged.
    const QByteArray path = QFile::encodeName(t.work.path()) + '/' + relative;
    // Files are first written under this plain name and then renamed to their native bytes. The
    // folder part of `relative` must exist by then, which is why opensPath makes "sub" first.
    const QString scratch = t.work.filePath("scratch");
    switch (content) {
    case Content::Folder:
        QDir().mkpath(forms::nameFromNative(path));
        break;
    case Content::Text:
        writeFile(scratch, "not a picture\n");
        break;
    case Content::Picture:
        // "sub/c.jpg" is written as a JPEG; a name with another ending gets BMP data.
        t.writePicture("scratch", { 60, 40 }, relative.endsWith(".jpg") ? "JPG" : "BMP");
        break;
    }
    // A folder was made in its final place, so there is no scratch file to move. For a file,
    // rename replaces one that already has the name.
    if (content != Content::Folder)
        std::rename(QFile::encodeName(scratch).constData(), path.constData());
    return forms::nameFromNative(path);
}

} // namespace

// Each test lays out files and settings through WindowTest, starts the real window, and then
// compares the folder lists, title, labels and collected messages with what the path should lead
// to. Files and settings come before start() because the window reads them as it starts; only the
// row for a late file breaks that order on purpose. Messages add up over a test, so later checks
// count the earlier ones too.
class OpenPathTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensPath_data()
    {
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<Content>("content");
        QTest::addColumn<QString>("filterBefore"); // empty: as start-up left it
        // True makes the file once the window is up, so the list read at start-up cannot hold it.
        QTest::addColumn<bool>("writtenAfterStart");
        QTest::addColumn<QString>("filterAfter");
        QTest::addColumn<bool>("refused");

        // The filter's text after start-up, and the one it must fall back to when the current
        // filter would hide the given file.
        const QString all = QStringLiteral("ALL Readable Format");
        QTest::newRow("file in another folder")
            << QByteArray("sub/b.bmp") << Content::Picture << QString() << false << all << false;
        QTest::newRow("file in the folder shown")
            << QByteArray("a.bmp") << Content::Picture << QString() << false << all << false;
        // Lies in the folder already shown: staying there without reading it again would miss the
        // file.
        QTest::newRow("file written after the last read")
            << QByteArray("late.bmp") << Content::Picture << QString() << true << all << false;
        // "*.gif" leaves out c.jpg, so the filter has to give way; in the next row "*.bmp" lets
        // d.bmp through and must stay as it is.
        QTest::newRow("file hidden by the filter")
            << QByteArray("sub/c.jpg") << Content::Picture << "*.gif" << false << all << false;
        QTest::newRow("file the filter keeps")
            << QByteArray("sub/d.bmp") << Content::Picture << "*.bmp" << false << "*.bmp" << false;
        // The name passes the filter, so only reading the content can lead to the refusal.
        QTest::newRow("text named as a bitmap")
            << QByteArray("sub/fake.bmp") << Content::Text << QString() << false << all << true;
        // The filter goes back to all formats even though the file is then refused.
        QTest::newRow("file not named as a picture")
            << QByteArray("sub/notes.txt") << Content::Text << "*.bmp" << false << all << true;
        QTest::newRow("folder") << QByteArray("sub") << Content::Folder << QString() << false << all
                                << false;
    }
    void opensPath()
    {
        QFETCH(QByteArray, relative);
        QFETCH(Content, content);
        QFETCH(QString, filterBefore);
        QFETCH(bool, writtenAfterStart);
        QFETCH(QString, filterAfter);
        QFETCH(bool, refused);

        WindowTest t;
        QVERIFY(QDir(t.work.path()).mkpath("sub"));
        // Gives the start folder a picture of its own. In the row for "a.bmp" make() renames its
        // 60 x 40 picture over this one.
        t.writePicture("a.bmp", { 10, 10 });
        QString path;
        if (!writtenAfterStart)
            path = make(t, relative, content);
        Form1& w = t.start();
        // Set only after start(), which puts its own text in the filter.
        if (!filterBefore.isEmpty())
            w.Combo1->setText(filterBefore);
        if (writtenAfterStart)
            path = make(t, relative, content);

        w.openPath(path);
        const bool folder = content == Content::Folder;
        // For a file this is all before the last slash: "<work>/sub/b.bmp" gives "<work>/sub".
        const QString shownFolder = folder ? path : path.left(path.lastIndexOf('/'));
        QCOMPARE(w.Dir1->path(), shownFolder);
        QCOMPARE(w.File1->path(), shownFolder);
        QCOMPARE(w.Combo1->text(), filterAfter);
        if (refused) {
            QCOMPARE(t.messages.size(), 1);
            QCOMPARE(t.messages[0].text, notSupported);
            QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        } else {
            QVERIFY(t.messages.isEmpty());
        }
        // After a refusal the browser still moves to the file's folder, but no file is selected
        // and both labels stay empty, just as for a folder.
        if (folder || refused) {
            QCOMPARE(w.windowTitle(), titlePrefix + shownFolder);
            QCOMPARE(w.File1->fileName(), QString());
            QCOMPARE(w.Label3->text(), QString());
            QCOMPARE(w.Label7->text(), QString());
        } else {
            QCOMPARE(w.windowTitle(), titlePrefix + path);
            QCOMPARE(w.File1->fileName(), path.mid(path.lastIndexOf('/') + 1));
            QCOMPARE(w.Label3->text(), path);
            QVERIFY(!w.Label7->text().isEmpty());
        }
    }

    void fileInAFolderThatCannotBeListed()
    {
        // "lumora-viewer D/x.bmp" with D mode 711: the file is shown, the list says why it
        // holds that file alone, and the folder is the browser's.
        WindowTest t;
        const QString folder = t.work.filePath("D");
        QVERIFY(QDir().mkpath(folder));
        t.writePicture("D/x.bmp", { 60, 40 });
        t.writePicture("D/other.bmp", { 60, 40 });
        writeFile(folder + "/notes.txt", "not a picture\n");
        // Execute without read: a file in the folder can be opened by its name, but the folder's
        // names cannot be listed.
        QVERIFY(QFile::setPermissions(folder, QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        // Held until the test ends. The checks below mean something only while the folder's mode
        // is enforced, which it is not for a process with root's override capability.
        const ModeBitsHold modeBits;
        Form1& w = t.start();
        w.openPath(folder + "/x.bmp");
        // value(0) gives an empty entry when there is no message, where [0] would read past the
        // end while the failure text is built.
        QVERIFY2(t.messages.isEmpty(), qPrintable(t.messages.value(0).text));
        QCOMPARE(w.Dir1->path(), folder);
        QVERIFY(!w.File1->folderListed());
        // other.bmp is a picture in the same folder, yet it cannot be known without a listing.
        QCOMPARE(w.File1->count(), 1);
        QCOMPARE(w.File1->fileName(), QString("x.bmp"));
        QCOMPARE(w.windowTitle(), titlePrefix + folder + "/x.bmp");
        QVERIFY(!w.Label7->text().isEmpty());

        // A name that is not a picture's stays refused; a folder that cannot be entered at all
        // still fails.
        w.openPath(folder + "/notes.txt");
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, notSupported);
        // The reverse of before: the names may be listed, but without execute no file inside can
        // be reached.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner));
        w.openPath(folder + "/x.bmp");
        QCOMPARE(t.messages.size(), 2);
        // Execute is given back so the files inside can be reached again and removed with the
        // folder.
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void givenPathTakesDefaultFolderPlace_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("default folder stored") << true;
        QTest::newRow("none stored") << false;
    }
    // The default folder lies outside the working folder, so a jump to it would show in both the
    // path and the title. With a path given, the window must stay in the working folder whether or
    // not a default is stored.
    void givenPathTakesDefaultFolderPlace()
    {
        QFETCH(bool, stored);
        WindowTest t;
        const QString other = t.home.path() + "/default";
        QVERIFY(QDir().mkpath(other));
        // Must come before start(), where the stored folder would take effect.
        if (stored)
            t.setSetting("AutoJump", other);
        Form1& w = t.start(false, /*pathGiven=*/true);
        QVERIFY(t.messages.isEmpty());
        QCOMPARE(w.Dir1->path(), t.work.path());
        QCOMPARE(w.windowTitle(), titlePrefix + t.work.path());
        // The jump to the default folder stays at hand when one is stored.
        QCOMPARE(w.goto1->isEnabled(), stored);
    }
};

// The tests build real widgets, so they need a full application object and a platform to show
// windows on.
QTEST_MAIN(OpenPathTest)
#include "tst_open_path.moc"
