// SPDX-License-Identifier: GPL-2.0-or-later
// The controls' event rules on real widgets and real folders: assigning the value shown runs
// no handler, a new value runs one, a value that fails keeps the old one and runs none, and a
// double click is one double click. Each row lists every handler run and message shown.
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <dirent.h>
#include <functional>
#include <memory>

#include "app/forms/dir_list.h"
#include "app/forms/drawn_icon.h"
#include "app/forms/drive_list.h"
#include "app/forms/drives.h"
#include "app/forms/drop_down.h"
#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/folder_reader.h"
#include "app/forms/image_control.h"
#include "app/forms/messages.h"
#include "app/forms/picture_box.h"
#include "app/forms/services.h"
#include "tests/support/permissions.h"
#include "tests/support/test_files.h"

namespace {

// What the handlers ran and the message boxes showed, in order.
using Log = QStringList;

// Puts message boxes into the same log the handlers write to, so one compare checks both what
// happened and in which order. Only the text is kept, after the prefix "MsgBox "; icon and title
// are dropped.
class LoggedMessages : public forms::MessageService
{
public:
    // The log is held by reference and must outlive this object.
    explicit LoggedMessages(Log& log)
        : log_(log)
    { }
    void show(const QString& text, forms::MsgIcon, const QString&) override
    {
        log_ << "MsgBox " + text;
    }

private:
    // A reference, not a copy: the fixtures declare their log before the service that holds this
    // object, so the log is destroyed after it.
    Log& log_;
};

// A step of a row, as the program would take it: a failure goes up to the one who assigned.
void attempt(Log& log, const std::function<void()>& step)
{
    // Only forms::Error becomes a log entry; an exception of another type passes through. The
    // prefix tells the two ways of failing apart: the same "Path not found" reads "Error Path not
    // found" when it was thrown to the caller and "MsgBox Path not found" when it was shown to the
    // user.
    try {
        step();
    } catch (const forms::Error& e) {
        log << "Error " + e.message();
    }
}

// Mouse input goes in through the window, so that Qt finds the widget under the pointer and
// makes a double click of two quick clicks, as with a real mouse.
QPoint inWindow(QWidget* widget, QPoint at)
{
    // For a widget that is itself the window, such as the picture pane, the point comes back
    // unchanged.
    return widget->mapTo(widget->window(), at);
}
// Needs a window that has been shown, since windowHandle() is null as long as there is no native
// window. `at` is in the coordinates of `widget`, so a point inside a list goes with its viewport,
// not with the list.
void click(QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = {},
    Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget->window()->windowHandle(), button, keys, inWindow(widget, at));
}
// Sends press and release twice, so a control gets a complete first click before the double click.
// That is why the file list logs "Click" and then "DblClick" for one call.
void doubleClick(QWidget* widget, QPoint at)
{
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, inWindow(widget, at));
}

// The user opens the drop-down, moves to `row` and takes it with Return.
void chooseFromList(QComboBox* box, int row)
{
    // The popup is opened first so that the view is on screen to take the key.
    box->showPopup();
    QAbstractItemView* view = box->view();
    // This moves only the highlight in the popup; the box takes the row when Return reaches the
    // view. Row 0 while entry 0 is shown therefore changes nothing.
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// Called before the steps run, because mouse input goes through the native window. The wait runs
// the event loop until the window is exposed, and running out of time fails the test.
void show(QWidget& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace

// The order of the members matters: `messages` refers to `log`, and members are destroyed in
// reverse order, so the service goes before the log. The list is a child of `window`, which
// deletes it.
struct DropDownFixture
{
    Log log;
    forms::ScopedService<forms::MessageService> messages { std::make_unique<LoggedMessages>(log) };
    QWidget window;
    forms::DropDownList* list = new forms::DropDownList(&window);
};
using DropDownStep = std::function<void(DropDownFixture&)>;
// Lets a step travel through a QTest data column, which stores its values as QVariant. QFETCH must
// name the same type as addColumn.
Q_DECLARE_METATYPE(DropDownStep)

struct DriveFixture
{
    // Declared first for the same reason as in DropDownFixture: the message service below keeps a
    // reference to it.
    Log log;
    forms::ScopedService<forms::MessageService> messages { std::make_unique<LoggedMessages>(log) };
    QTemporaryDir dir;
    // The drive table reads a mounts file inside the temporary folder, so the drives do not depend
    // on the machine. `dir` has to come before it, as its path is used here. The file does not
    // exist yet at this point; the test writes it.
    forms::ScopedService<forms::DriveTable> drives { std::make_unique<forms::DriveTable>(
        dir.filePath("mounts")) };
    QWidget window;
    // Stays null until the test has written the mounts file; built here, the list would be made
    // before there are drives to read.
    forms::DriveListBox* list = nullptr;
};
using DriveStep = std::function<void(DriveFixture&)>;
Q_DECLARE_METATYPE(DriveStep)

struct FolderFixture
{
    Log log;
    forms::ScopedService<forms::MessageService> messages { std::make_unique<LoggedMessages>(log) };
    QTemporaryDir root;
    // Built from `root`, which must stay declared above it. Only tests that need a drive write the
    // mounts file.
    forms::ScopedService<forms::DriveTable> drives { std::make_unique<forms::DriveTable>(
        root.filePath("mounts")) };
    QWidget window;
    // Owned by `window` through the parent link, so it is never deleted by hand.
    forms::DirListBox* list = new forms::DirListBox(&window);

    // An empty name gives the root folder itself, which the rows with set("") and path("") rely
    // on.
    QString path(const QString& name) const { return root.filePath(name); }
    // The folder shown: "." for the root, ".." for the folder above it.
    QString shown() const
    {
        // With the root /tmp/x, a list showing /tmp/x/a/deep gives "a/deep": the length of the
        // root plus one also skips the slash. The slash in the startsWith test keeps a neighbour
        // such as /tmp/xy from passing as a sub-folder. A path elsewhere comes back whole, so that
        // a failed compare shows it.
        const QString p = list->path();
        if (p == root.path())
            return ".";
        if (p == QFileInfo(root.path()).path())
            return "..";
        return p.startsWith(root.path() + '/') ? p.mid(root.path().size() + 1) : p;
    }
    // The row showing `folder`, with the point at its middle.
    int row(const QString& folder) const
    {
        // Compares the full path kept under Qt::UserRole, not the text of the row, because the
        // text names only the folder.
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->data(Qt::UserRole).toString() == folder)
                return r;
        // No such row. Callers that go on to use the row need a folder that is listed.
        return -1;
    }
    // In viewport coordinates, so the point is passed on together with list->viewport(). The
    // folder must be listed: item() gives null for row -1, and there is no place to click.
    QPoint at(const QString& folder) const
    {
        return list->visualItemRect(list->item(row(folder))).center();
    }
};
using FolderStep = std::function<void(FolderFixture&)>;
Q_DECLARE_METATYPE(FolderStep)

struct FileFixture
{
    Log log;
    forms::ScopedService<forms::MessageService> messages { std::make_unique<LoggedMessages>(log) };
    QTemporaryDir root;
    QWidget window;
    // A test may delete this list and put another in its place, as hiddenListWhenWanted() does; a
    // deleted child takes itself off its parent, so the window does not delete it again.
    forms::FileListBox* list = new forms::FileListBox(&window);

    QString path(const QString& name) const { return root.filePath(name); }
    // The middle of the row in viewport coordinates, to be used with viewport() below. The row
    // must exist and be in view.
    QPoint at(int row) const { return list->visualRect(list->model()->index(row, 0)).center(); }
    QWidget* viewport() const { return list->viewport(); }
};
using FileStep = std::function<void(FileFixture&)>;
Q_DECLARE_METATYPE(FileStep)

struct PictureFixture
{
    Log log;
    forms::ScopedService<forms::MessageService> messages { std::make_unique<LoggedMessages>(log) };
    // The pane is itself the top-level window here, so points on it are window points. The image
    // sits in the pane's inner widget and is deleted with it.
    forms::PictureBox pane;
    forms::ImageControl* image = new forms::ImageControl(pane.inner());

    // (25, 20) is the middle of the 50 by 40 picture. Mapping it up to the pane adds the position
    // of the picture and the frame of the pane, so the point holds for any frame width.
    QPoint onImage() const { return image->mapTo(&pane, QPoint(25, 20)); }
    // The picture is placed at 10 and is 50 wide, so it ends near x = 60; 150 is well beside it
    // and still inside the pane, which is 200 wide.
    QPoint besideImage() const { return { 150, 50 }; }
};
using PictureStep = std::function<void(PictureFixture&)>;
Q_DECLARE_METATYPE(PictureStep)

class ControlsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The steps start with "one" shown and an empty log. `expected` is the whole log afterwards,
    // so a handler that runs once too often fails the row just as a missing one does.
    void dropDown_data()
    {
        QTest::addColumn<DropDownStep>("step");
        QTest::addColumn<Log>("expected");
        QTest::addColumn<QString>("text");
        // The text is captured by value because the step runs later, in dropDown(), when the
        // argument given here is long gone.
        const auto set = [](const QString& text) {
            return DropDownStep([text](DropDownFixture& f) { f.list->setText(text); });
        };
        QTest::newRow("the text shown") << set("one") << Log {} << "one";
        QTest::newRow("another entry") << set("two") << Log { "Click" } << "two";
        // The refusal is thrown to the caller, attempt() logs it, and the entry shown before
        // stays.
        QTest::newRow("no such entry")
            << set("four") << Log { "Error 'Text' property is read-only" } << "one";
        // Two clicks although the text ends where it began: an assignment is compared with the
        // entry shown at that moment, not with the one at the start of the step.
        QTest::newRow("there and back") << DropDownStep([](DropDownFixture& f) {
            f.list->setText("three");
            f.list->setText("one");
        }) << Log { "Click", "Click" } << "one";
        QTest::newRow("the user steps to the next entry")
            << DropDownStep([](DropDownFixture& f) { QTest::keyClick(f.list, Qt::Key_Down); })
            << Log { "Click" } << "two";
        // Row 0 is "one", the entry already shown, so taking it from the popup counts as no
        // change.
        QTest::newRow("the user chooses the entry shown")
            << DropDownStep([](DropDownFixture& f) { chooseFromList(f.list, 0); }) << Log {}
            << "one";
        // Row 2 is "three"; taking it by hand runs the handler once, just as assigning it does.
        QTest::newRow("the user chooses another entry")
            << DropDownStep([](DropDownFixture& f) { chooseFromList(f.list, 2); })
            << Log { "Click" } << "three";
    }
    void dropDown()
    {
        QFETCH(DropDownStep, step);
        QFETCH(Log, expected);
        QFETCH(QString, text);
        DropDownFixture f;
        // The handler is set only after the entries and the first text, so that setting up leaves
        // nothing in the log.
        f.list->addItems({ "one", "two", "three" });
        f.list->setText("one");
        f.list->onClick = [&f] { f.log << "Click"; };
        show(f.window);
        // The step goes through attempt() so that a refused assignment becomes a log entry instead
        // of ending the test.
        attempt(f.log, [&] { step(f); });
        QCOMPARE(f.log, expected);
        QCOMPARE(f.list->text(), text);
    }

    // The rows rest on the three mounts driveList() writes: "/", "/media/usb" and "/mnt/data", in
    // that order, so they are rows 0, 1 and 2 of the list.
    void driveList_data()
    {
        QTest::addColumn<DriveStep>("step");
        QTest::addColumn<Log>("expected");
        QTest::addColumn<QString>("drive");
        // Every path lies on some drive, so no assignment fails.
        const auto set = [](const QString& path) {
            return DriveStep([path](DriveFixture& f) { f.list->setDrive(path); });
        };
        QTest::newRow("the drive shown, by its text") << set("/") << Log {} << "/";
        // No mount lies at /usr or /usr/share, so the folder belongs to "/", which is shown
        // already.
        QTest::newRow("the drive shown, by a folder on it") << set("/usr/share") << Log {} << "/";
        // The folder lies below both "/" and "/media/usb"; the longer mount point is the one that
        // counts.
        QTest::newRow("another drive, by a folder on it")
            << set("/media/usb/photos") << Log { "Change" } << "/media/usb";
        QTest::newRow("another drive, by its text")
            << set("/mnt/data") << Log { "Change" } << "/mnt/data";
        // Three assignments but two changes: /mnt/data/x already switches to the drive /mnt/data,
        // so assigning /mnt/data next finds it shown and runs nothing. Going back to "/" is the
        // second change.
        QTest::newRow("there and back") << DriveStep([](DriveFixture& f) {
            f.list->setDrive("/mnt/data/x");
            f.list->setDrive("/mnt/data");
            f.list->setDrive("/");
        }) << Log { "Change", "Change" } << "/";
        QTest::newRow("the user steps to the next drive")
            << DriveStep([](DriveFixture& f) { QTest::keyClick(f.list, Qt::Key_Down); })
            << Log { "Change" } << "/media/usb";
        QTest::newRow("the user chooses the drive shown")
            << DriveStep([](DriveFixture& f) { chooseFromList(f.list, 0); }) << Log {} << "/";
        QTest::newRow("the user chooses another drive")
            << DriveStep([](DriveFixture& f) { chooseFromList(f.list, 2); }) << Log { "Change" }
            << "/mnt/data";
    }
    void driveList()
    {
        QFETCH(DriveStep, step);
        QFETCH(Log, expected);
        QFETCH(QString, drive);
        DriveFixture f;
        // Has to be written before the list is built on the next statement, because the list is
        // expected to show "/" as soon as it exists.
        writeFile(f.dir.filePath("mounts"),
            "/dev/lumora-test1 / ext4 rw 0 0\n"
            "/dev/lumora-test2 /media/usb vfat rw 0 0\n"
            "/dev/lumora-test3 /mnt/data ext4 rw 0 0\n");
        f.list = new forms::DriveListBox(&f.window);
        QCOMPARE(f.list->drive(), QString("/"));
        // Set after the first drive is in place, so only changes made by the step are logged.
        f.list->onChange = [&f] { f.log << "Change"; };
        show(f.window);
        attempt(f.log, [&] { step(f); });
        QCOMPARE(f.log, expected);
        QCOMPARE(f.list->drive(), drive);
    }

    // A label given without a mount shows when the drive list is next opened; in between the
    // labels last found are taken as they are (start-up asks for the drives nine times).
    void driveLabelOnOpening()
    {
        Log log;
        const forms::ScopedService<forms::MessageService> messages {
            std::make_unique<LoggedMessages>(log)
        };
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("by-label"));
        // An ordinary file plays the device. The link made later can then point at it, and no real
        // disk is needed.
        writeFile(dir.filePath("disk"), "");
        writeFile(
            dir.filePath("mounts"), dir.filePath("disk").toUtf8() + " /media/usb vfat rw 0 0\n");
        // The second path is the folder searched for labels; it exists but is empty, so the drive
        // has no label at first.
        const forms::ScopedService<forms::DriveTable> drives { std::make_unique<forms::DriveTable>(
            dir.filePath("mounts"), dir.filePath("by-label")) };
        QWidget window;
        auto* list = new forms::DriveListBox(&window);
        show(window);
        // The mounts file holds this one drive, yet it is row 1: another row stands before it.
        QCOMPARE(list->itemText(1), "/media/usb");
        // The name of the link is the label, and its target is the device named in the mounts
        // file; that is how the two are matched.
        QVERIFY(QFile::link(dir.filePath("disk"), dir.filePath("by-label/Photos")));
        // The link exists by now, but asking for a drive does not look for labels again, so the
        // label is still empty.
        QCOMPARE(forms::services().drives().driveOf("/media/usb").label, QString());
        // showPopup() is virtual, so the call through the base class still reaches the list's own
        // version, the one that looks for labels.
        static_cast<QComboBox*>(list)->showPopup(); // as the user opens it
        list->hidePopup();
        QCOMPARE(list->itemText(1), "/media/usb [Photos]");
        // Opening the list renewed the shared table too, not just the text in the list, so other
        // users of the table now see the label.
        QCOMPARE(forms::services().drives().driveOf("/media/usb").label, "Photos");
    }

    // The steps start with the root folder shown. Failures that come from an assignment are logged
    // as "Error", those from a user's double click as "MsgBox", since there is no caller to
    // receive them.
    void folderList_data()
    {
        QTest::addColumn<FolderStep>("step");
        QTest::addColumn<Log>("expected");
        QTest::addColumn<QString>("path"); // relative to the folder shown first
        const auto set = [](const QString& name) {
            return FolderStep([name](FolderFixture& f) { f.list->setPath(f.path(name)); });
        };
        QTest::newRow("the folder shown") << set("") << Log {} << ".";
        // The path is tidied before it is compared: root/a/../ is the root, so nothing changes.
        QTest::newRow("the folder shown, with a slash at the end") << set("a/../") << Log {} << ".";
        QTest::newRow("a sub-folder") << set("a") << Log { "Change" } << "a";
        QTest::newRow("a folder deeper down") << set("a/deep") << Log { "Change" } << "a/deep";
        QTest::newRow("a missing folder") << set("gone") << Log { "Error Path not found" } << ".";
        QTest::newRow("a file") << set("f.txt") << Log { "Error Path not found" } << ".";
        // Calls setPath() directly, because set("") would turn the empty name into the root folder
        // and test something else.
        QTest::newRow("no path") << FolderStep([](FolderFixture& f) { f.list->setPath(""); })
                                 << Log { "Error Path not found" } << ".";
        // The mounts file names this mount point, but no such folder is expected on the machine.
        // For a drive that gives a message of its own instead of "Path not found".
        QTest::newRow("a drive that is not ready")
            << FolderStep([](FolderFixture& f) { f.list->openDrive("/media/lumora-no-disk"); })
            << Log { "Error Device unavailable" } << ".";
        QTest::newRow("a click on a sub-folder only highlights it")
            << FolderStep([](FolderFixture& f) { click(f.list->viewport(), f.at(f.path("b"))); })
            << Log {} << ".";
        QTest::newRow("a double click on a sub-folder") << FolderStep([](FolderFixture& f) {
            doubleClick(f.list->viewport(), f.at(f.path("b")));
        }) << Log { "Change" } << "b";
        QTest::newRow("a double click on the folder shown") << FolderStep([](FolderFixture& f) {
            doubleClick(f.list->viewport(), f.at(f.path("")));
        }) << Log {} << ".";
        // The folder above has a row of its own in the list, which carries its full path; opening
        // it makes shown() give "..".
        QTest::newRow("a double click on the folder above") << FolderStep([](FolderFixture& f) {
            doubleClick(f.list->viewport(), f.at(QFileInfo(f.root.path()).path()));
        }) << Log { "Change" } << "..";
        // Moving the current row only highlights the folder; the one "Change" comes from Return.
        QTest::newRow("Return on a sub-folder") << FolderStep([](FolderFixture& f) {
            f.list->setCurrentRow(f.row(f.path("a")));
            QTest::keyClick(f.list, Qt::Key_Return);
        }) << Log { "Change" } << "a";
        QTest::newRow("a double click on a sub-folder removed since it was listed") << FolderStep(
            [](FolderFixture& f) {
                // The folder goes from the disk, but the list is not refreshed, so its row is
                // still there for at() to find. The failure appears when the row is opened.
                QDir(f.path("b")).removeRecursively();
                doubleClick(f.list->viewport(), f.at(f.path("b")));
            }) << Log { "MsgBox Path not found" } << ".";
    }
    void folderList()
    {
        QFETCH(FolderStep, step);
        QFETCH(Log, expected);
        QFETCH(QString, path);
        FolderFixture f;
        for (const char* folder : { "a/deep", "b" })
            QVERIFY(QDir(f.root.path()).mkpath(folder));
        writeFile(f.path("f.txt"), "text");
        // Lists the drive that is not ready, for the row that opens it.
        writeFile(f.path("mounts"), "/dev/lumora-test /media/lumora-no-disk vfat rw 0 0\n");
        // Comes before the handler is set: this first change of folder must not be logged.
        f.list->setPath(f.root.path());
        f.list->onChange = [&f] { f.log << "Change"; };
        f.window.resize(300, 400);
        // No layout sizes the list, so it needs its own size besides the window's. It has to be
        // tall enough for the clicked rows to be in view.
        f.list->resize(300, 400);
        show(f.window);
        attempt(f.log, [&] { step(f); });
        QCOMPARE(f.log, expected);
        QCOMPARE(f.shown(), path);
    }

    // Listed again, the list shows the sub-folders there now, with the folder highlighted.
    void folderListRefresh_data()
    {
        // `change` runs between the first listing and refresh(); `subs` holds the names expected
        // below the folder shown, in list order.
        QTest::addColumn<FolderStep>("change");
        QTest::addColumn<QStringList>("subs");
        const auto rename = [](const QString& from, const QString& to) {
            return FolderStep(
                [from, to](FolderFixture& f) { QVERIFY(QDir(f.root.path()).rename(from, to)); });
        };
        QTest::newRow("nothing changed")
            << FolderStep([](FolderFixture&) {}) << QStringList { "a", "b" };
        // The highlight is on "b" before the refresh and must be back on the folder shown after
        // it.
        QTest::newRow("another folder highlighted")
            << FolderStep([](FolderFixture& f) { click(f.list->viewport(), f.at(f.path("b"))); })
            << QStringList { "a", "b" };
        QTest::newRow("a sub-folder made")
            << FolderStep([](FolderFixture& f) { QVERIFY(QDir(f.root.path()).mkdir("c")); })
            << QStringList { "a", "b", "c" };
        QTest::newRow("a sub-folder renamed") << rename("b", "c") << QStringList { "a", "c" };
        QTest::newRow("a sub-folder removed")
            << FolderStep([](FolderFixture& f) { QVERIFY(QDir(f.root.path()).rmdir("b")); })
            << QStringList { "a" };
    }
    void folderListRefresh()
    {
        QFETCH(FolderStep, change);
        QFETCH(QStringList, subs);
        FolderFixture f;
        for (const char* folder : { "a", "b" })
            QVERIFY(QDir(f.root.path()).mkdir(folder));
        f.list->setPath(f.root.path());
        f.list->resize(300, 400);
        show(f.window);
        change(f);
        f.list->refresh();
        // Rows above this one are the folders leading to the root, and rows below it are its
        // sub-folders. Starting at folderRow + 1 therefore collects exactly the names to compare.
        const int folderRow = f.row(f.root.path());
        QCOMPARE(f.list->currentRow(), folderRow);
        QStringList shown;
        for (int r = folderRow + 1; r < f.list->count(); ++r) {
            shown << f.list->item(r)->text().trimmed();
            // A row must carry the right full path as well as the right name, because opening it
            // uses the path. After "b" is renamed to "c", the row has to point to root/c.
            QCOMPARE(f.list->item(r)->data(Qt::UserRole).toString(), f.path(shown.last()));
        }
        QCOMPARE(shown, subs);
    }

    // A relative path names a folder from the working folder, in both kinds of list.
    void relativePathsFromTheWorkingFolder()
    {
        FolderFixture f;
        QVERIFY(QDir(f.root.path()).mkpath("a/b"));
        writeFile(f.path("a/b/x.gif"), "x");
        const QString before = QDir::currentPath();
        // The working folder belongs to the whole process. The guard puts it back even when a
        // failing compare leaves the test early, so later tests are not affected.
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        QVERIFY(QDir::setCurrent(f.path("a")));
        // Resolved from root/a and tidied, this is root/a/b. The list must report the absolute
        // path, not the text it was given.
        f.list->setPath("b/../b");
        QCOMPARE(f.list->path(), f.path("a/b"));
        // On the stack although it has a parent: declared after `f`, it is destroyed first and
        // takes itself off the window, which then does not delete it again.
        forms::FileListBox files(&f.window);
        files.setPath("b");
        QCOMPARE(files.path(), f.path("a/b"));
        QCOMPARE(files.count(), 1);
    }

    // A sub-folder that is there but cannot be listed says why; the folder shown stays.
    void folderListUnlistable()
    {
        FolderFixture f;
        QVERIFY(QDir(f.root.path()).mkdir("locked"));
        f.list->setPath(f.root.path());
        f.list->onChange = [&f] { f.log << "Change"; };
        f.list->resize(300, 400);
        show(f.window);
        // Done only once the folder is listed, so that its row exists and the failure comes from
        // opening it.
        QVERIFY(QFile::setPermissions(f.path("locked"), {}));
        const ModeBitsHold hold;
        // Asks the system directly whether the mode keeps this process out. A privileged process
        // can open the folder all the same, and then there is nothing to test.
        DIR* probe = ::opendir(QFile::encodeName(f.path("locked")).constData());
        if (probe) {
            ::closedir(probe);
            // Access is given back before the skip, which leaves the test at once, so that the
            // temporary folder can be removed.
            QFile::setPermissions(f.path("locked"), QFile::ReadOwner | QFile::ExeOwner);
            QSKIP("mode 000 does not keep this process out of a folder");
        }
        doubleClick(f.list->viewport(), f.at(f.path("locked")));
        // Given back before the compares, because a failing one returns immediately and the
        // temporary folder still has to be removed.
        QFile::setPermissions(
            f.path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(f.log, Log { "MsgBox Permission denied" });
        QCOMPARE(f.list->path(), f.root.path());
    }

    // The steps start in the root with the pattern "*.gif" and nothing chosen. The rows check the
    // choice and the entries as well as the log, since a step may change one without running a
    // handler.
    void fileList_data()
    {
        QTest::addColumn<FileStep>("step");
        QTest::addColumn<Log>("expected");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("path"); // relative to the folder shown first
        // What "*.gif" leaves of the root folder, sorted; notes.txt does not match.
        const QStringList all { "a.gif", "b.gif", "c.gif" };
        const auto setPath = [](const QString& name) {
            return FileStep([name](FileFixture& f) { f.list->setPath(f.path(name)); });
        };
        QTest::newRow("the folder shown") << setPath("") << Log {} << "" << all << ".";
        QTest::newRow("another folder")
            << setPath("sub") << Log {} << "" << QStringList { "x.gif" } << "sub";
        QTest::newRow("a missing folder")
            << setPath("gone") << Log { "Error Path not found" } << "" << all << ".";
        // A semicolon parts the patterns. "B*" takes b.gif in spite of the capital, while
        // "*.GIF.txt" must match the whole name and so takes neither a.gif nor notes.txt.
        QTest::newRow("another pattern, any letter case")
            << FileStep([](FileFixture& f) { f.list->setPattern("B*;*.GIF.txt"); }) << Log {} << ""
            << QStringList { "b.gif" } << ".";
        QTest::newRow("a click on an entry")
            << FileStep([](FileFixture& f) { click(f.viewport(), f.at(1)); }) << Log { "Click" }
            << "b.gif" << all << ".";
        // Three rows do not reach down to y = 190 in a list 200 high, so the click lands on empty
        // space and chooses nothing.
        QTest::newRow("a click below the entries") << FileStep([](FileFixture& f) {
            click(f.viewport(), { 5, 190 });
        }) << Log {} << "" << all << ".";
        QTest::newRow("a double click on an entry: its first click, then the double click")
            << FileStep([](FileFixture& f) { doubleClick(f.viewport(), f.at(1)); })
            << Log { "Click", "DblClick" } << "b.gif" << all << ".";
        // The click that follows must count as a new single click and not as a continuation of the
        // double click.
        QTest::newRow("a double click, then a click") << FileStep([](FileFixture& f) {
            doubleClick(f.viewport(), f.at(1));
            click(f.viewport(), f.at(2));
        }) << Log { "Click", "DblClick", "Click" } << "c.gif"
                                                      << all << ".";
        // Ctrl does not take the choice away here: the entry stays chosen, and the second click
        // runs the handler again.
        QTest::newRow("Ctrl and a click on the chosen entry") << FileStep([](FileFixture& f) {
            click(f.viewport(), f.at(1));
            click(f.viewport(), f.at(1), Qt::ControlModifier);
        }) << Log { "Click", "Click" } << "b.gif" << all << ".";
        // Unlike a click with the mouse, the key leaves the chosen entry alone and runs no
        // handler.
        QTest::newRow("Ctrl and the space bar on the chosen entry") << FileStep([](FileFixture& f) {
            click(f.viewport(), f.at(1));
            QTest::keyClick(f.list, Qt::Key_Space, Qt::ControlModifier);
        }) << Log { "Click" } << "b.gif" << all << ".";
        QTest::newRow("the arrow key to the next entry") << FileStep([](FileFixture& f) {
            click(f.viewport(), f.at(1));
            QTest::keyClick(f.list, Qt::Key_Down);
        }) << Log { "Click", "Click" } << "c.gif" << all << ".";
        // There is no row to move to, so the choice stays and only the first click is logged.
        QTest::newRow("the arrow key on the last entry") << FileStep([](FileFixture& f) {
            click(f.viewport(), f.at(2));
            QTest::keyClick(f.list, Qt::Key_Down);
        }) << Log { "Click" } << "c.gif" << all << ".";
        // The choice is dropped without a "Click"; the one logged comes from the mouse.
        QTest::newRow("another folder clears the choice") << FileStep([](FileFixture& f) {
            click(f.viewport(), f.at(0));
            f.list->setPath(f.path("sub"));
        }) << Log { "Click" } << "" << QStringList { "x.gif" }
                                                          << "sub";
    }
    void fileList()
    {
        QFETCH(FileStep, step);
        QFETCH(Log, expected);
        QFETCH(QString, fileName);
        QFETCH(QStringList, entries);
        QFETCH(QString, path);
        FileFixture f;
        // Written out of order, so that the expected list also shows the sorting.
        for (const char* name : { "c.gif", "a.gif", "b.gif", "notes.txt", "sub/x.gif" })
            writeFile(f.path(name), "x");
        f.list->setPattern("*.gif");
        f.list->setPath(f.root.path());
        f.list->onClick = [&f] { f.log << "Click"; };
        f.list->onDblClick = [&f] { f.log << "DblClick"; };
        f.window.resize(200, 200);
        f.list->resize(200, 200);
        show(f.window);
        attempt(f.log, [&] { step(f); });
        QCoreApplication::processEvents(); // a click by key comes once waiting presses are in
        QCOMPARE(f.log, expected);
        QCOMPARE(f.list->fileName(), fileName);
        QStringList listed;
        for (int i = 0; i < f.list->count(); ++i)
            listed << f.list->entry(i);
        QCOMPARE(listed, entries);
        QCOMPARE(QDir(f.root.path()).relativeFilePath(f.list->path()), path);
    }

    // A hidden list (the window's playlist and PicFolder list) matches and sorts what was read
    // only once its entries are wanted: then it shows what a list shown all along shows, as the
    // folder was when it was read, and the shown names are the entries.
    void hiddenListWhenWanted_data()
    {
        QTest::addColumn<FileStep>("want");
        QTest::addColumn<bool>("marked");
        QTest::newRow("shown") << FileStep([](FileFixture& f) { f.list->show(); }) << false;
        QTest::newRow("asked how many")
            << FileStep([](FileFixture& f) { (void)f.list->count(); }) << false;
        // Multiple choice has to be turned on before all entries can be marked; the marks must
        // then cover entries the list had not worked out until that moment.
        QTest::newRow("all marked") << FileStep([](FileFixture& f) {
            f.list->setMultiSelect(true);
            f.list->selectAll();
        }) << true;
    }
    void hiddenListWhenWanted()
    {
        QFETCH(FileStep, want);
        QFETCH(bool, marked);
        FileFixture f;
        // The names test the order: digits compare as numbers and letter case is ignored, so
        // B9.JPG comes before b10.jpg. Compared character by character, "1" would put b10 first.
        for (const char* name : { "b10.jpg", "B9.JPG", "a.jpg", "c.jpg", "notes.txt", "sub/x.jpg" })
            writeFile(f.path(name), "x");
        // Both lists share one reader, so they work from the same source while only one of them is
        // visible.
        const auto reader = std::make_shared<forms::FolderReader>();
        auto* shown = new forms::FileListBox(&f.window, reader, true);
        // Replaces the fixture's list with one that uses the shared reader, so that the steps,
        // which work on f.list, reach the hidden list.
        delete f.list;
        f.list = new forms::FileListBox(&f.window, reader, true);
        // Hidden before the window is shown: a child hidden explicitly stays hidden when its
        // parent appears.
        f.list->hide();
        show(f.window);
        for (forms::FileListBox* list : { shown, f.list }) {
            list->setPattern("*.jpg");
            // Another folder is asked for first, so that x.jpg would turn up if anything of it
            // were left over. Only the last path may count.
            list->setPath(f.path("sub"));
            list->setPath(f.root.path());
        }
        QVERIFY(QFile::remove(f.path("c.jpg"))); // after the read: still listed
        writeFile(f.path("a2.jpg"), "x"); // likewise not listed yet
        want(f);
        const QStringList expected { "a.jpg", "B9.JPG", "b10.jpg", "c.jpg" };
        QStringList listed, rows;
        for (int i = 0; i < f.list->count(); ++i) {
            listed << f.list->entry(i);
            // The name the view draws is compared as well as entry(), since the two could differ
            // if the model were filled at another time.
            rows << f.list->model()->index(i, 0).data().toString();
            QCOMPARE(f.list->selected(i), marked);
        }
        QCOMPARE(listed, expected);
        QCOMPARE(rows, expected);
        QCOMPARE(f.list->model()->rowCount(), 4);
        for (int i = 0; i < shown->count(); ++i)
            QCOMPARE(shown->entry(i), expected[i]);
        // The next read sees the folder as it is now.
        f.list->refresh();
        QCOMPARE(f.list->count(), 4);
        // c.jpg has gone and a2.jpg has come, so the count is still 4; the second entry is what
        // shows that the folder was read again.
        QCOMPARE(f.list->entry(1), "a2.jpg");
    }

    // A drawn icon, drawn when first shown at the ratio shown, gives the pixels and sizes of
    // the same drawing made at both ratios ahead, in every mode, state, size and pixel ratio.
    void drawnIconAsDrawnAhead_data()
    {
        QTest::addColumn<qreal>("ratio");
        // 1.0 and 2.0 match the pixmaps made ahead; 1.25 and 1.5 lie between them and check which
        // one is picked and how it is scaled.
        for (const qreal ratio : { 1.0, 1.25, 1.5, 2.0 })
            QTest::newRow(qPrintable(QString("pixel ratio %1").arg(ratio))) << ratio;
    }
    void drawnIconAsDrawnAhead()
    {
        QFETCH(qreal, ratio);
        // Drawn in units of a 14 by 14 square. Both icons use this one function, so a difference
        // can come only from the way the icon is made.
        const auto draw = [](QPainter& painter) {
            painter.setPen(QPen(Qt::darkGreen, 1.3));
            painter.setBrush(QColor(200, 120, 40));
            painter.drawEllipse(QRectF(1.5, 2.5, 11, 9));
            painter.drawLine(QPointF(0.5, 13), QPointF(13, 0.5));
        };
        QIcon ahead;
        for (const int r : { 1, 2 }) {
            QPixmap pixmap(14 * r, 14 * r);
            // A new pixmap has undefined content, so it must be cleared before drawing.
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(r, r);
            draw(painter);
            painter.end();
            // Set only after painting. The painter has already been scaled by r, and with the
            // ratio set earlier the drawing would be enlarged twice, fourfold for r = 2.
            pixmap.setDevicePixelRatio(r);
            ahead.addPixmap(pixmap);
        }
        const QIcon drawn = forms::drawnIcon(14, draw);
        const auto painted = [ratio](const QIcon& icon, QSize size, QIcon::Mode mode,
                                 QIcon::State state) {
            // The image has the size in device pixels: 14 at a ratio of 1.25 is 17.5 and rounds to
            // 18. With the ratio set on it, painting goes on in logical units.
            QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            QPainter painter(&image);
            icon.paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter, mode, state);
            return image;
        };
        for (const QIcon::Mode mode :
            { QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected })
            for (const QIcon::State state : { QIcon::Off, QIcon::On })
                for (const int side : { 14, 8, 20, 28 }) {
                    const QSize size(side, side);
                    const QString what = QString("mode %1, state %2, %3 px")
                                             .arg(int(mode))
                                             .arg(int(state))
                                             .arg(side);
                    // Painting and asking for a pixmap are two ways to get at an icon, so both are
                    // checked. The message names the combination, which a bare failure inside
                    // these loops would not.
                    QVERIFY2(painted(drawn, size, mode, state) == painted(ahead, size, mode, state),
                        qPrintable(what));
                    QVERIFY2(drawn.pixmap(size, ratio, mode, state).toImage()
                            == ahead.pixmap(size, ratio, mode, state).toImage(),
                        qPrintable(what));
                    QCOMPARE(
                        drawn.actualSize(size, mode, state), ahead.actualSize(size, mode, state));
                }
        QCOMPARE(drawn.availableSizes(), ahead.availableSizes());
    }

    // The log names the control that was clicked, so a row also fails when a click on the picture
    // reaches the pane as well, or the other way round.
    void pictureInPane_data()
    {
        QTest::addColumn<PictureStep>("step");
        QTest::addColumn<Log>("expected");
        QTest::newRow("a click on the picture")
            << PictureStep([](PictureFixture& f) { click(&f.pane, f.onImage()); })
            << Log { "Image Click" };
        QTest::newRow("a click on the pane beside it")
            << PictureStep([](PictureFixture& f) { click(&f.pane, f.besideImage()); })
            << Log { "Pane Click" };
        // One click, not two: the second press of a double click adds nothing.
        QTest::newRow("a double click on the picture")
            << PictureStep([](PictureFixture& f) { doubleClick(&f.pane, f.onImage()); })
            << Log { "Image Click" };
        QTest::newRow("a double click on the pane")
            << PictureStep([](PictureFixture& f) { doubleClick(&f.pane, f.besideImage()); })
            << Log { "Pane Click" };
        // The double click gives one entry and the later click another, so the double click leaves
        // nothing behind that swallows the next click.
        QTest::newRow("a double click, then a click") << PictureStep([](PictureFixture& f) {
            doubleClick(&f.pane, f.onImage());
            click(&f.pane, f.onImage());
        }) << Log { "Image Click", "Image Click" };
        // A click needs press and release on the same control. Here neither the picture nor the
        // pane gets one. The events go to the window directly because click() always does both at
        // one point.
        QTest::newRow("pressed on the picture, released beside it") << PictureStep(
            [](PictureFixture& f) {
                QWindow* window = f.pane.windowHandle();
                QTest::mousePress(window, Qt::LeftButton, {}, f.onImage());
                QTest::mouseRelease(window, Qt::LeftButton, {}, f.besideImage());
            }) << Log {};
        QTest::newRow("the right button on the picture") << PictureStep([](PictureFixture& f) {
            click(&f.pane, f.onImage(), {}, Qt::RightButton);
        }) << Log {};
    }
    void pictureInPane()
    {
        QFETCH(PictureStep, step);
        QFETCH(Log, expected);
        PictureFixture f;
        // The frame moves the inner widget away from the pane's corner, so a mix-up between the
        // two sets of coordinates would show.
        f.pane.setFrameStyle(QFrame::Panel | QFrame::Sunken);
        f.pane.setLineWidth(2);
        f.pane.resize(200, 100);
        QImage pixels(50, 40, QImage::Format_RGB32);
        pixels.fill(Qt::blue);
        f.image->setPicture(forms::Picture::fromImage(pixels));
        f.image->place(10, 10, 50, 40);
        f.image->onClick = [&f] { f.log << "Image Click"; };
        f.pane.onClick = [&f] { f.log << "Pane Click"; };
        show(f.pane);
        // Runs without attempt(), as no row expects a refused assignment; an exception would end
        // the test as a failure.
        step(f);
        QCOMPARE(f.log, expected);
    }
};

// Creates the application object the widgets need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
