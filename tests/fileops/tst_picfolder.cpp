// SPDX-License-Identifier: GPL-2.0-or-later
// Copying the picture in hand into the PicFolder's category folders, from the browser and
// from both paused slideshows, on real folders in a private home; and the PicFolder dialog.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "app/Form1.h"
#include "app/forms/dir_list.h"
#include "app/forms/file_list.h"
#include "app/forms/plain_text.h"
#include "fileops/Form12.h"
#include "slideshow/Form6.h"
#include "slideshow/Form7.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

enum Source { Browser, WindowShow, FullScreenShow };
const char* const sourceNames[] = { "browser", "window-mode show", "full-screen show" };

void choose(forms::FileListBox* list, const QString& name)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->entry(row) == name)
            list->setCurrentIndex(list->model()->index(row, 0));
    }
}

// Puts the folder's first picture in hand as the source does: shown in the browser, or on
// show in a slideshow that is then paused.
void takeInHand(Form1& w, Source source)
{
    switch (source) {
    case Browser:
        choose(w.File1, w.File1->entry(0));
        w.File1_Click();
        break;
    case WindowShow:
        w.viewmenu_Click();
        w.Timer1_Timer();
        w.pause1_Click();
        break;
    case FullScreenShow:
        w.FullScreen_Click();
        w.Timer2_Timer();
        w.form6()->Image1_Click();
        break;
    }
}

// The source's five copy commands, in the order of the categories.
QList<QAction*> copyItems(Form1& w, Source source)
{
    switch (source) {
    case Browser:
        return { w.temp1, w.home1, w.work1, w.per1, w.future1 };
    case WindowShow:
        return { w.temp2, w.home2, w.work2, w.per2, w.future2 };
    case FullScreenShow: {
        Form7& option = *w.form7();
        return { option.temp1, option.h1, option.f1, option.pp1, option.fu1 };
    }
    }
    return {};
}

const QStringList categories { "Temp", "HomePage", "For Work", "Personal", "Future Use" };

} // namespace

class PicFolderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each source, into Temp: a fresh copy, a copy over an older one, a copy onto itself,
    // and the failures, which are reported and leave everything as it was.
    void copyMatrix_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("situation");
        for (const int source : { Browser, WindowShow, FullScreenShow }) {
            for (const char* situation : { "fresh", "replaces", "onto itself",
                     "onto itself through a link", "source gone", "target read-only",
                     "category blocked by a file", "PicFolder blocked by a file" })
                QTest::addRow("%s: %s", sourceNames[source], situation) << source << situation;
        }
    }
    void copyMatrix()
    {
        QFETCH(int, source);
        QFETCH(QString, situation);
        WindowTest t;
        const QString picFolder = t.home.path() + "/PicFolder";
        const QString temp = picFolder + "/Temp";
        // The category browsed through a symbolic link is the category all the same.
        const bool throughLink = situation == "onto itself through a link";
        const QString folder = situation == "onto itself" || throughLink ? temp : t.work.path();
        QVERIFY(QDir().mkpath(folder));
        const QString photo = folder + "/photo.bmp";
        QVERIFY(t.writePicture("photo.bmp", { 30, 20 }) != QString());
        if (folder != t.work.path())
            QVERIFY(QFile::rename(t.work.filePath("photo.bmp"), photo));
        const QByteArray bytes = fileBytes(photo);
        const QString copy = temp + "/photo.bmp";
        if (situation == "replaces" || situation == "target read-only")
            writeFile(copy, "an older copy");
        if (situation == "target read-only")
            QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner));
        if (situation == "category blocked by a file")
            writeFile(temp, "in the way");
        if (situation == "PicFolder blocked by a file")
            writeFile(picFolder, "in the way");

        const QString browsed = throughLink ? t.home.path() + "/Temp link" : folder;
        if (throughLink)
            QVERIFY(QFile::link(temp, browsed));

        Form1& w = t.start();
        w.show();
        w.Dir1->setPath(browsed);
        takeInHand(w, Source(source));
        QVERIFY(t.messages.isEmpty());
        const QString caption = w.windowTitle();
        if (situation == "source gone")
            QVERIFY(QFile::remove(photo));
        copyItems(w, Source(source))[0]->trigger();

        QCOMPARE(t.messages.size(), 1);
        const ShownMessage& said = t.messages[0];
        QCOMPARE(said.caption, "Copy --> " + temp);
        if (situation == "fresh" || situation == "replaces") {
            QCOMPARE(said.text, QString("Process Completed!"));
            QCOMPARE(said.icon, forms::MsgIcon::None);
            QCOMPARE(fileBytes(copy), bytes);
        } else if (situation == "onto itself" || throughLink) {
            QCOMPARE(said.text, "photo.bmp is already in " + temp + ".");
            QCOMPARE(said.icon, forms::MsgIcon::None);
            QCOMPARE(fileBytes(photo), bytes);
        } else {
            QCOMPARE(said.icon, forms::MsgIcon::Critical);
            // The system's own reason for the step that failed.
            const int reason = situation == "source gone" ? ENOENT
                : situation == "target read-only"         ? EACCES
                                                          : ENOTDIR;
            QCOMPARE(said.text,
                "Could not copy " + photo + " to " + temp + ": "
                    + QString::fromLocal8Bit(std::strerror(reason)));
            if (situation == "target read-only")
                QCOMPARE(fileBytes(copy), QByteArray("an older copy"));
            else if (situation == "source gone")
                QVERIFY(!QFile::exists(copy));
            else if (situation == "PicFolder blocked by a file")
                QCOMPARE(fileBytes(picFolder), QByteArray("in the way"));
            else
                QCOMPARE(QDir(picFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                    QStringList { "Temp" });
        }
        // The window is left as it was; a paused show stays paused.
        QCOMPARE(w.windowTitle(), caption);
        if (source == FullScreenShow)
            QVERIFY(w.form7() && w.form6());
    }

    // All fifteen commands, each into its own category folder under its completion caption.
    void everyItemCopiesIntoItsCategory_data()
    {
        QTest::addColumn<int>("source");
        for (const int source : { Browser, WindowShow, FullScreenShow })
            QTest::newRow(sourceNames[source]) << source;
    }
    void everyItemCopiesIntoItsCategory()
    {
        QFETCH(int, source);
        WindowTest t;
        const QString photo = t.writePicture("photo.bmp", { 30, 20 });
        Form1& w = t.start();
        w.show();
        takeInHand(w, Source(source));
        const QList<QAction*> items = copyItems(w, Source(source));
        QCOMPARE(items.size(), categories.size());
        for (int i = 0; i < categories.size(); ++i) {
            const QString folder = t.home.path() + "/PicFolder/" + categories[i];
            items[i]->trigger();
            QCOMPARE(t.messages.size(), i + 1);
            QCOMPARE(t.messages[i].text, QString("Process Completed!"));
            QCOMPARE(t.messages[i].caption, "Copy --> " + folder);
            QCOMPARE(fileBytes(folder + "/photo.bmp"), fileBytes(photo));
            QCOMPARE(w.File3->path(), folder);
        }
    }

    // With no file shown, the browser's commands still make the folders, then say so and
    // copy nothing.
    void noFileSelected()
    {
        WindowTest t;
        t.writePicture("photo.bmp", { 30, 20 });
        Form1& w = t.start();
        w.work1->trigger();
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("No File Selected!"));
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
        const QDir work(t.home.path() + "/PicFolder/For Work");
        QVERIFY(work.exists());
        QVERIFY(work.isEmpty());
    }

    // A window-mode show paused before its first slide, with no earlier show, names no file.
    void pausedBeforeTheFirstSlide()
    {
        WindowTest t;
        t.writePicture("photo.bmp", { 30, 20 });
        Form1& w = t.start();
        w.show();
        w.viewmenu_Click();
        w.pause1_Click();
        w.temp2->trigger();
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("No File Selected!"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
        QVERIFY(QDir(t.home.path() + "/PicFolder/Temp").isEmpty());
    }

    // From the root folder the path is joined with a single slash.
    void copyFromTheRoot()
    {
        WindowTest t;
        Form1& w = t.start();
        w.Dir1->setPath("/");
        w.File1->setPattern("*");
        QString name;
        for (int row = 0; row < w.File1->count() && name.isEmpty(); ++row) {
            const QFileInfo file("/" + w.File1->entry(row));
            if (file.isFile() && file.isReadable())
                name = file.fileName();
        }
        if (name.isEmpty())
            QSKIP("the root folder holds no readable file");
        choose(w.File1, name);
        w.Label7->setText("1KB"); // as after a click that showed it
        w.temp1->trigger();
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("Process Completed!"));
        QCOMPARE(fileBytes(t.home.path() + "/PicFolder/Temp/" + name), fileBytes("/" + name));
    }

    // The dialog makes the PicFolder and its categories, keeps what is there, turns the
    // browser to it and closes.
    void dialogMakesAndOpensThePicFolder()
    {
        WindowTest t;
        const QString picFolder = t.home.path() + "/PicFolder";
        writeFile(picFolder + "/Personal/kept.bmp", "kept");
        Form1& w = t.start();
        w.show();
        w.go1->trigger();
        Form12* dialog = w.form12();
        QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QString("Creat/View PicFolder"));
        QVERIFY(dialog->Label2->text().endsWith("/PicFolder"));
        QCOMPARE(dialog->Label2->toolTip(), forms::plainToolTip(picFolder));
        QCOMPARE(w.go1->shortcut(), QKeySequence("Ctrl+C"));
        dialog->Command1->click();
        for (const QString& category : categories)
            QVERIFY2(QDir(picFolder + "/" + category).exists(), qPrintable(category));
        QCOMPARE(fileBytes(picFolder + "/Personal/kept.bmp"), QByteArray("kept"));
        QCOMPARE(w.Dir1->path(), picFolder);
        QCOMPARE(w.File1->path(), picFolder);
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + picFolder);
        QTRY_VERIFY(!w.form12());
        QVERIFY(t.messages.isEmpty());
    }

    // The usage line is shown whole, inside the dialog.
    void usageLineShownWhole()
    {
        WindowTest t;
        Form1& w = t.start();
        w.go1_Click();
        const QLabel* usage = w.form12()->Label3;
        QCOMPARE(
            usage->text(), QString("Usage : Pick out images ! (e.g for homepage and document)"));
        QVERIFY2(
            usage->fontMetrics().horizontalAdvance(usage->text()) <= usage->contentsRect().width(),
            qPrintable(QString::number(usage->fontMetrics().horizontalAdvance(usage->text()))));
        QVERIFY(w.form12()->rect().contains(
            usage->geometry().translated(usage->parentWidget()->pos())));
    }

    // Its close box closes it and does nothing else.
    void dialogCloseBoxDoesNothing()
    {
        WindowTest t;
        Form1& w = t.start();
        w.go1_Click();
        w.form12()->close();
        QTRY_VERIFY(!w.form12());
        QVERIFY(!QDir(t.home.path() + "/PicFolder").exists());
        QCOMPARE(w.Dir1->path(), t.work.path());
    }
};

QTEST_MAIN(PicFolderTest)
#include "tst_picfolder.moc"
