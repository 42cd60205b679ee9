// SPDX-License-Identifier: GPL-2.0-or-later
// "Delete File..." on real files and the real trash of a private home: the question, the
// move to the trash, a failure reported, and the folder refresh whatever the outcome.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "app/Form1.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

// Runs the main window's delete command on pictures in a private folder and judges it three ways:
// by the questions and messages the WindowTest recorded, by the files on disk, and by the widgets
// afterwards. Each data row gives the answer, a fault to plant and the expected result, and one
// test body serves all the rows. The answer is set before the command is called, since the
// question has been asked and answered by the time it returns. A list's rows are gathered in
// order, so one comparison checks both names and order.
QStringList entries(const forms::FileListBox* list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out << list->entry(row);
    return out;
}

} // namespace

class DeleteTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outcome_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("confirmed") << true << "" << true << "";
        QTest::newRow("declined") << false << "" << false << "";
        QTest::newRow("gone meanwhile") << true << "gone" << false << "No such file or directory";
        // A plain file sits at the Trash path, so no folder can be made there and the reason ends
        // in the system's text for that; the photo must stay where it was.
        QTest::newRow("no trash can be made")
            << true << "no trash" << false
            << "No trash folder can be made in the home folder: Not a directory";
    }
    void outcome()
    {
        QFETCH(bool, yes);
        QFETCH(QString, fault);
        QFETCH(bool, trashed);
        QFETCH(QString, reason);
        WindowTest t;
        const QString path = t.writePicture("photo one.bmp", { 20, 10 });
        t.writePicture("other.bmp", { 30, 40 });
        const QString trash = t.home.dataHome() + "/Trash";
        if (fault == "no trash")
            writeFile(trash, "a file where the trash would be");
        Form1& w = t.start();
        showFile(w, "photo one.bmp");
        // Removed only after it is shown, so the window still has the name to ask about and the
        // failure comes from the move itself.
        if (fault == "gone")
            QVERIFY(QFile::remove(path));
        t.answerYes = yes;
        w.delete_Click();

        QCOMPARE(t.questions.size(), 1);
        QCOMPARE(t.questions[0].text, QString("Do you want to move 'photo one.bmp' to the Trash?"));
        QCOMPARE(t.questions[0].caption, QString("Move to Trash"));
        QCOMPARE(QFileInfo::exists(trash + "/files/photo one.bmp"), trashed);
        QCOMPARE(QFileInfo::exists(trash + "/info/photo one.bmp.trashinfo"), trashed);
        // The photo remains when declined or when no trash can be made; it is absent when trashed,
        // or when the test itself removed it.
        QCOMPARE(QFileInfo::exists(path), !trashed && fault != "gone");
        if (reason.isEmpty()) {
            QVERIFY(t.messages.isEmpty());
        } else {
            QCOMPARE(t.messages.size(), 1);
            QCOMPARE(
                t.messages[0].text, "Cannot move 'photo one.bmp' to the Trash.\n\n" + reason + '.');
            QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
            QCOMPARE(t.messages[0].caption, QString("Move to Trash"));
        }
        // The folder refresh ran: the lists read again, the pane and the frame cleared.
        QStringList listed { "other.bmp" };
        // In the "gone" row the move fails, yet the name must leave the list, because the refresh
        // reads the folder again.
        if (!trashed && fault != "gone")
            listed.append("photo one.bmp");
        QCOMPARE(entries(w.File1), listed);
        QCOMPARE(w.File1->fileName(), QString());
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
        QCOMPARE(w.Label3->text(), QString());
        QCOMPARE(w.Label7->text(), QString());
        QCOMPARE(w.Label9->text(), QString());
        QCOMPARE(w.Image1->picture().size(), QSize(179, 36)); // the select banner
    }

    void withoutSelectionNothingHappens()
    {
        // The information frame tells a shown file; with no file selected in the list the
        // command ends without a word.
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        Form1& w = t.start();
        showFile(w, "a.bmp");
        w.File1->clearSelection();
        // Clearing the selection leaves Qt's current index in place, so that is reset as well.
        w.File1->setCurrentIndex({});
        QCOMPARE(w.File1->fileName(), QString());
        w.delete_Click();
        QVERIFY(t.questions.isEmpty());
        QVERIFY(t.messages.isEmpty());
        QVERIFY(QFileInfo::exists(t.work.filePath("a.bmp")));
        QCOMPARE(w.Label3->text(), t.work.filePath("a.bmp")); // no refresh either
    }
};

QTEST_MAIN(DeleteTest)
#include "tst_delete.moc"
