// SPDX-License-Identifier: GPL-2.0-or-later
// The file commands with no file in hand: right after start-up, after a folder change and
// after a paste (a pasted picture is no file), each gives its message and does nothing else.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/Form1.h"
#include "app/forms/dir_list.h"
#include "app/forms/file_list.h"
#include "fileops/Form10.h"
#include "tests/support/window_test.h"

// Crosses three ways of having no file in hand with four commands, twelve rows in all. Each row
// brings a fresh window into its state, puts a known text on the clipboard, runs one command, and
// then expects a single critical message with the clipboard, the picture and the subfolder
// untouched. The checks after the command are the same for every row; only the message text
// differs, as the copy dialog has its own wording.
class NoSelectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first row, and the changed PATH then holds for the whole
    // run.
    void initTestCase()
    {
        // Were a hand-off to start anything, there is nothing on the path to start.
        qputenv("PATH", emptyBin_.path().toUtf8());
    }

    void messageOnly_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        for (const char* state : { "start-up", "folder change", "paste" }) {
            QTest::addRow("%s, delete", state) << state << "delete"
                                               << "Please Select A File";
            QTest::addRow("%s, clipboard copy", state) << state << "clipboard"
                                                       << "Please Select A File";
            QTest::addRow("%s, edit", state) << state << "edit"
                                             << "Please Select A File";
            QTest::addRow("%s, copy dialog OK", state) << state << "copy dialog"
                                                       << "No File Selected!";
        }
    }
    void messageOnly()
    {
        QFETCH(QString, state);
        QFETCH(QString, command);
        QFETCH(QString, message);
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        QVERIFY(QDir(t.work.path()).mkdir("sub"));
        Form1& w = t.start();
        // The two later states begin with a file shown, and the label proves it, so the row tests
        // that the folder change or the paste lets go of that file.
        if (state != "start-up") {
            w.File1->setCurrentIndex(w.File1->model()->index(0, 0));
            w.File1_Click();
            QVERIFY(!w.Label3->text().isEmpty());
        }
        if (state == "folder change")
            w.Dir1->setPath(t.work.filePath("sub"));
        if (state == "paste") {
            QGuiApplication::clipboard()->setImage(QImage(40, 30, QImage::Format_RGB32));
            w.view2_Click();
        }
        // Set after the paste, which needs the image on the clipboard; a command that copied
        // anything would replace this text.
        QGuiApplication::clipboard()->setText("kept");
        // Getting into the state must be silent, so that the one message counted later belongs to
        // the command.
        QVERIFY(t.messages.isEmpty());

        if (command == "delete")
            w.delete_Click();
        else if (command == "clipboard")
            w.clip1_Click();
        else if (command == "edit")
            w.run1_Click();
        else {
            w.selectfolder_Click();
            // A valid target is chosen, so the missing file is the only thing left to complain
            // about.
            w.form10()->Dir1->setPath(t.work.filePath("sub"));
            w.form10()->Command1->click();
        }
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, message);
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        QVERIFY(t.questions.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
        QVERIFY(QFileInfo::exists(t.work.filePath("a.bmp")));
        QVERIFY(QDir(t.work.filePath("sub")).isEmpty());
    }

private:
    QTemporaryDir emptyBin_;
};

QTEST_MAIN(NoSelectionTest)
#include "tst_noselection.moc"
