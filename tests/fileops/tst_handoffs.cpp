// SPDX-License-Identifier: GPL-2.0-or-later
// "Edit Image..." and "Open Folder in Windows..." hand the path to xdg-open: a fake one first
// on PATH records its working folder and arguments. A name that a shell would read as
// commands or an option arrives as one argument, nothing else runs, and nothing waits.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "app/Form1.h"
#include "app/forms/dir_list.h"
#include "app/forms/file_list.h"
#include "app/platform/launcher.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

// An xdg-open that waits (ten seconds at most) until the test lets it go, then writes its
// working folder and each argument, every one ended by a NUL byte.
QByteArray fakeXdgOpen(const QString& go, const QString& record)
{
    return "#!/bin/sh\n"
           "i=0\n"
           "while [ ! -e '"
        + go.toUtf8()
        + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done\n"
          "{ printf '%s\\0' \"$(pwd -P)\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '"
        + record.toUtf8() + ".part'\nmv '" + record.toUtf8() + ".part' '" + record.toUtf8() + "'\n";
}

} // namespace

class HandoffTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(bin_.isValid());
        QDir(bin_.path()).removeRecursively();
        QVERIFY(QDir().mkpath(bin_.path()));
        oldPath_ = qgetenv("PATH");
    }
    void cleanup() { qputenv("PATH", oldPath_); }

    void oneArgumentAndNothingElseRuns_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        const char* names[] = { "plain.jpg", "; rm -rf ~ #.jpg", "$(touch x).jpg", "`touch x`.jpg",
            "-h.jpg", "it's \"quoted\".jpg" };
        for (const char* name : names)
            QTest::addRow("edit: %s", name) << "edit" << name;
        for (const char* name : { "-h", "; rm -rf ~ #", "$(touch x)" })
            QTest::addRow("open folder: %s", name) << "open folder" << name;
    }
    void oneArgumentAndNothingElseRuns()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        WindowTest t;
        const QString go = t.home.path() + "/go";
        const QString record = t.home.path() + "/record";
        QVERIFY(putFakeXdgOpen(go, record));
        writeFile(t.home.path() + "/kept", "the home folder is still there");

        const QString handed
            = command == "edit" ? t.writePicture(name, { 20, 10 }, "JPEG") : t.work.filePath(name);
        Form1& w = t.start();
        if (command == "edit") {
            showFile(w, name);
            w.run1_Click();
        } else {
            QVERIFY(QDir().mkdir(handed));
            w.Dir1->setPath(handed);
            w.LoadF_Click();
        }
        // Started, not waited for: it is still waiting to be let go.
        QVERIFY(!QFileInfo::exists(record));
        writeFile(go, "");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 15000);

        const QList<QByteArray> recorded = fileBytes(record).split('\0');
        const QString programFolder
            = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
        QCOMPARE(
            recorded, QList<QByteArray>({ programFolder.toUtf8(), handed.toUtf8(), QByteArray() }));
        QVERIFY(t.messages.isEmpty());
        for (const QString& folder : { t.work.path(), t.home.path(), programFolder, bin_.path() })
            QVERIFY2(!QFileInfo::exists(folder + "/x"), qPrintable(folder));
        QCOMPARE(fileBytes(t.home.path() + "/kept"), QByteArray("the home folder is still there"));
    }

    // A relative name is handed over made absolute from the working folder, so that "-h.jpg"
    // is a file to xdg-open and never an option.
    void relativeNameIsMadeAbsolute()
    {
        WindowTest t;
        const QString go = t.home.path() + "/go";
        const QString record = t.home.path() + "/record";
        QVERIFY(putFakeXdgOpen(go, record));
        writeFile(go, "");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(t.work.path()));
        forms::XdgOpenLauncher().open("-h.jpg", t.home.path());
        QVERIFY(QDir::setCurrent(before));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 15000);
        const QList<QByteArray> recorded = fileBytes(record).split('\0');
        QCOMPARE(recorded.value(1), QDir(t.work.path()).absoluteFilePath("-h.jpg").toUtf8());
    }

    void missingLauncherIsSilent()
    {
        WindowTest t;
        qputenv("PATH", bin_.path().toUtf8()); // nothing there
        t.writePicture("a.jpg", { 20, 10 }, "JPEG");
        Form1& w = t.start();
        showFile(w, "a.jpg");
        w.run1_Click();
        w.LoadF_Click();
        QVERIFY(t.messages.isEmpty());
        QCOMPARE(w.Label3->text(), t.work.filePath("a.jpg"));
    }

private:
    // The fake xdg-open first on PATH.
    bool putFakeXdgOpen(const QString& go, const QString& record)
    {
        writeFile(bin_.filePath("xdg-open"), fakeXdgOpen(go, record));
        qputenv("PATH", bin_.path().toUtf8() + ':' + oldPath_);
        return QFile::setPermissions(
            bin_.filePath("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir bin_;
    QByteArray oldPath_;
};

QTEST_MAIN(HandoffTest)
#include "tst_handoffs.moc"
