// SPDX-License-Identifier: GPL-2.0-or-later
#include <QClipboard>
#include <QGuiApplication>
// File and clipboard services on real files: copy, make folder, length, clipboard bitmap.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/forms/clipboard.h"
#include "app/forms/error.h"
#include "app/forms/files.h"
#include "app/forms/native_name.h"
#include "app/forms/regular_file.h"
#include "tests/support/permissions.h"
#include "tests/support/test_files.h"

// Runs the file and clipboard services on real files and the real clipboard, and checks what is
// left on disk rather than return values alone. Each file test works in a temporary folder of its
// own, so no test depends on what another left. Failures must arrive as forms::Error. The table
// tests get their rows from the slot of the same name ending in _data, which Qt Test runs first.
// The killed copy runs in a forked child, which the test watches from outside through /proc.
class FilesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Covers a target that exists, whose 3 bytes must give way to all 11 of the source, and then a
    // target name that is new.
    void copyReplacesTarget()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.bmp"), "new picture");
        writeFile(dir.filePath("b.bmp"), "old");
        forms::copyFile(dir.filePath("a.bmp"), dir.filePath("b.bmp"));
        QCOMPARE(fileBytes(dir.filePath("b.bmp")), QByteArray("new picture"));
        forms::copyFile(dir.filePath("a.bmp"), dir.filePath("c.bmp"));
        QCOMPARE(fileBytes(dir.filePath("c.bmp")), QByteArray("new picture"));
    }

    void copyFailuresKeepTarget_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("readOnlyTarget");
        // A copy that emptied its target before reading would destroy the picture here, so the
        // source's bytes are checked after the failure too.
        QTest::newRow("source and target one file") << "a.bmp"
                                                    << "a.bmp" << false;
        // Leads back to a.bmp through the folder "sub", so comparing the two path strings would
        // not show that they are one file.
        QTest::newRow("the same file by another path") << "a.bmp"
                                                       << "./sub/../a.bmp" << false;
        QTest::newRow("source missing") << "gone.bmp"
                                        << "b.bmp" << false;
        // The system lets a folder be opened for reading, so a successful open does not yet prove
        // that the source can be copied.
        QTest::newRow("source is a folder") << "sub"
                                            << "b.bmp" << false;
        // The folder itself stays writable, so renaming a new file over b.bmp would succeed. The
        // refusal has to come from the target's own permissions.
        QTest::newRow("target read-only") << "a.bmp"
                                          << "b.bmp" << true;
        QTest::newRow("target folder missing") << "a.bmp"
                                               << "nowhere/b.bmp" << false;
    }
    // Both files are compared after each row, whichever names the row used.
    void copyFailuresKeepTarget()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, readOnlyTarget);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("sub");
        writeFile(dir.filePath("a.bmp"), "picture");
        writeFile(dir.filePath("b.bmp"), "kept");
        // Write permission goes only after the content is in place.
        if (readOnlyTarget)
            QFile::setPermissions(dir.filePath("b.bmp"), QFile::ReadOwner | QFile::ReadUser);
        QVERIFY_THROWS_EXCEPTION(
            forms::Error, forms::copyFile(dir.filePath(source), dir.filePath(target)));
        QCOMPARE(fileBytes(dir.filePath("a.bmp")), QByteArray("picture"));
        QCOMPARE(fileBytes(dir.filePath("b.bmp")), QByteArray("kept"));
    }

    // A failed copy says the system's own reason for the step that failed, and leaves nothing
    // in the target's folder, not even a hidden temporary.
    void copyFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("reason");
        // "blocker" is a plain file, so the path lookup stops there with ENOTDIR instead of
        // ENOENT.
        QTest::newRow("a file in the way of the folder") << "blocker/b.bmp" << int(ENOTDIR);
        QTest::newRow("folder missing") << "nowhere/b.bmp" << int(ENOENT);
        // "locked" may be listed and entered but not written, so making a new entry in it gives
        // EACCES.
        QTest::newRow("folder read-only") << "locked/b.bmp" << int(EACCES);
        // Here the folder is writable, so the target side can be started. The failure comes only
        // while the bytes are written.
        QTest::newRow("write refused (file size limit)") << "out/b.bmp" << int(EFBIG);
        // The test picks the missing source by this row's name. Under another name the row would
        // copy a.bmp, which exists.
        QTest::newRow("source missing") << "out/b.bmp" << int(ENOENT);
    }
    // The file size limit and the signal setting belong to the whole process. They are put back
    // before the first comparison, because a failing QCOMPARE leaves the function at once and
    // later tests would inherit them.
    void copyFailureSaysWhy()
    {
        QFETCH(QString, target);
        QFETCH(int, reason);
        QTemporaryDir dir;
        const QString tag = QTest::currentDataTag();
        // The 8192 bytes exceed the limit of 1024 set below, so the copy cannot fit.
        writeFile(dir.filePath("a.bmp"), QByteArray(8192, 'p'));
        writeFile(dir.filePath("blocker"), "in the way");
        QVERIFY(QDir(dir.path()).mkdir("out") && QDir(dir.path()).mkdir("locked"));
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        const QString source = dir.filePath(tag == "source missing" ? "gone.bmp" : "a.bmp");
        const ModeBitsHold hold;
        rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // SIGXFSZ ends the process by default. With it ignored, the write past the limit fails
        // with EFBIG, which the copy can report.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (reason == EFBIG) {
            // Only the soft limit drops. The hard limit stays as saved, since a process without
            // privileges could not raise that again.
            rlimit small = saved;
            small.rlim_cur = 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // Stays empty if nothing is thrown, and then the comparison with the system's text fails.
        QString message;
        try {
            forms::copyFile(source, dir.filePath(target));
        } catch (const forms::Error& failure) {
            message = failure.message();
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // The signal is restored after the limit, so at no time is the small limit in force with
        // the default action.
        std::signal(SIGXFSZ, oldSignal);
        QFile::setPermissions(
            dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(message, QString::fromLocal8Bit(std::strerror(reason)));
        // Both folders are looked at for every row. Names that begin with a dot are listed only
        // because of QDir::Hidden.
        for (const char* folder : { "out", "locked" })
            QCOMPARE(QDir(dir.filePath(folder))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList());
    }

    // A copy killed half-way leaves nothing behind: it writes into an unnamed file, which
    // gets its name only once it is complete.
    void killedCopyLeavesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("out"));
        const QString source = dir.filePath("huge.bmp");
        {
            QFile huge(source); // sparse: quick to make, long to copy
            // The cast comes before the shift because 8 << 30, which is 8589934592, does not fit
            // an int of 32 bits.
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(8) << 30));
        }
        const QString out = dir.filePath("out");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child must end in _exit whatever the copy does. Returning would run the
            // remaining tests twice, and its copy of QTemporaryDir would delete the folder the
            // parent still uses.
            try {
                forms::copyFile(source, out + "/huge.bmp");
            } catch (...) { }
            ::_exit(0);
        }
        // Killed once it writes into the target's folder.
        bool writing = false;
        // Polls until the copy is seen at work, for ten seconds at most.
        for (QDeadlineTimer deadline(10000); !writing && !deadline.hasExpired();) {
            // Each entry here is a link to a file the child holds open. An unnamed file still
            // shows a path under its folder, so it is found without a directory entry. The source
            // lies outside "out" and does not match.
            const QDir fds(QString("/proc/%1/fd").arg(child));
            for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
                writing = writing || fd.symLinkTarget().startsWith(out + '/');
        }
        ::kill(child, SIGKILL);
        // Waiting makes sure the child is gone and its files are closed before the folder is
        // listed. The checks follow, so a failed one cannot leave the child running.
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY2(writing, "the copy never wrote into the folder");
        // A copy that finished before the kill would exit normally and prove nothing about being
        // interrupted.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // Named temporaries, where a file system has no unnamed files, are swept by the next copy
    // into their folder once they are old: only ours, only old ones.
    void staleTemporariesSwept()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.bmp"), "picture");
        const QString out = dir.filePath("out");
        QVERIFY(QDir(dir.path()).mkdir("out"));
        // Makes a leftover and dates it back: 2 hours become -7200 seconds from now.
        const auto make = [&](const QString& name, int hoursOld) {
            writeFile(out + '/' + name, "left over");
            QFile file(out + '/' + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600LL * hoursOld),
                QFileDevice::FileModificationTime));
        };
        // Of these entries only this one has both the prefix and the age, so it alone must go.
        make(".lumora-copy-old", 2);
        make(".lumora-copy-fresh", 0);
        make(".other-old", 2);
        QVERIFY(QDir(out).mkdir(".lumora-copy-folder"));
        forms::copyFile(dir.filePath("a.bmp"), out + "/a.bmp");
        // The expected names stand in the sorted order entryList returns.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ ".lumora-copy-folder", ".lumora-copy-fresh", ".other-old", "a.bmp" }));
    }

    // A folder that already exists is an error, not a silent success, and missing parents are not
    // made.
    void makeFolder()
    {
        QTemporaryDir dir;
        forms::makeFolder(dir.filePath("Temp"));
        QVERIFY(QFileInfo(dir.filePath("Temp")).isDir());
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::makeFolder(dir.filePath("Temp")));
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::makeFolder(dir.filePath("no/such")));
    }

    // For a missing file both services throw, so no length or invalid date comes back to be
    // mistaken for an answer.
    void lengthAndDate()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a"), QByteArray(300, 'x'));
        QCOMPARE(forms::fileLength(dir.filePath("a")), 300);
        QVERIFY(forms::fileDateTime(dir.filePath("a")).isValid());
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::fileLength(dir.filePath("gone")));
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::fileDateTime(dir.filePath("gone")));
    }

    void namesThatAreNotUtf8()
    {
        // Each service reaches the file by the bytes of its name ("é" as Latin-1 0xE9).
        QTemporaryDir dir;
        const QString folder = forms::nameFromNative(forms::nativePath(dir.path()));
        const QString source = folder + forms::nameFromNative("/caf\xe9.bmp");
        // A hex escape takes in every hex digit that follows. These end after two because "j", "/"
        // and "." are not hex digits.
        const QString target = folder + forms::nameFromNative("/d\xe9j\xe0/caf\xe9.bmp");
        writeFile(dir.filePath("plain.bmp"), QByteArray(300, 'x'));
        // The file is written under a plain name and then renamed by the system call, so the bytes
        // on disk are those nativePath gives.
        QCOMPARE(::rename(QFile::encodeName(dir.filePath("plain.bmp")).constData(),
                     forms::nativePath(source).constData()),
            0);
        QCOMPARE(forms::fileLength(source), 300);
        QVERIFY(forms::fileDateTime(source).isValid());
        // The folder must come first, since copying into a missing one throws.
        forms::makeFolder(QFileInfo(target).path());
        forms::copyFile(source, target);
        QFile copy;
        forms::openRegularFile(copy, target);
        QCOMPARE(copy.readAll(), QByteArray(300, 'x'));
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::copyFile(target, target));
    }

    void clipboardHoldsBitmapsOnly()
    {
        forms::DesktopClipboard clipboard;
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard.setBitmap(image);
        QVERIFY(clipboard.hasBitmap());
        QCOMPARE(clipboard.bitmap().size(), QSize(30, 20));
        // Setting text replaces the whole content of the clipboard, so the bitmap set before is
        // gone.
        QGuiApplication::clipboard()->setText("just text");
        QVERIFY(!clipboard.hasBitmap());
    }
};

QTEST_MAIN(FilesTest)
#include "tst_files.moc"
