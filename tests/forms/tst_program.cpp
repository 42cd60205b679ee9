// SPDX-License-Identifier: GPL-2.0-or-later
// The running-copy lock on real lock files in a private runtime folder: what a crash, a power
// cut or a stray file leaves there is taken over; a running copy still refuses the next one.
// Some cases run this program again as a child process (see main) to be that running copy.

#include "app/forms/program.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Child: takes the lock as the program does, says so, and holds it until killed.
int holdLock()
{
    forms::ProcessProgramService program;
    if (program.previousInstance())
        return 1;
    std::puts("held");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// Child: lives, holding nothing, until killed.
int live()
{
    std::puts("live");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// A process of this program's name that runs until the object goes.
class Child
{
public:
    explicit Child(const QString& mode)
    {
        process_.start(QCoreApplication::applicationFilePath(), { mode });
        ready_ = process_.waitForReadyRead(10'000);
        pid_ = process_.processId();
    }
    ~Child()
    {
        process_.kill();
        process_.waitForFinished();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool ready() const { return ready_; }
    qint64 pid() const { return pid_; }
    void kill()
    {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
    bool ready_ = false;
    qint64 pid_ = 0;
};

// The id of a process that has ended.
qint64 deadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

qint64 lockHolder(const QString& path)
{
    qint64 pid = 0;
    QLockFile(path).getLockInfo(&pid, nullptr, nullptr);
    return pid;
}

// Child: asks for the lock where no file can grow; 0 when it may run.
int lockWithNoRoom()
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit none { 0, 0 };
    ::setrlimit(RLIMIT_FSIZE, &none);
    forms::ProcessProgramService program;
    return program.previousInstance() ? 1 : 0;
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        dir_.emplace();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_->path()));
        qunsetenv("TMPDIR");
        lockPath_ = dir_->filePath("lumora-viewer.lock");
    }

    // The lock file this copy makes reads as QLockFile's own, to Qt and to earlier copies.
    void lockFileAsQtMakesIt()
    {
        const QString qtsPath = dir_->filePath("qt.lock");
        QLockFile qts(qtsPath);
        QVERIFY(qts.tryLock(0));
        {
            forms::ProcessProgramService program;
            QVERIFY(!program.previousInstance());
            QCOMPARE(fileBytes(lockPath_), fileBytes(qtsPath));
            QLockFile reader(lockPath_);
            qint64 pid = 0;
            QString host, name;
            QVERIFY(reader.getLockInfo(&pid, &host, &name));
            QCOMPARE(pid, QCoreApplication::applicationPid());
            QVERIFY(!reader.tryLock(0)); // held, not taken over as stale
            QCOMPARE(reader.error(), QLockFile::LockFailedError);
        }
        QVERIFY(!QFileInfo::exists(lockPath_)); // goes with the copy
    }

    // The runtime folder holds the lock: nothing is made under the cache folder.
    void lockInTheRuntimeFolder()
    {
        const QString cache = dir_->filePath("cache");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        forms::ProcessProgramService program;
        QVERIFY(!program.previousInstance());
        QCOMPARE(program.instanceFolder(), dir_->path());
        QCOMPARE(lockHolder(lockPath_), QCoreApplication::applicationPid());
        QVERIFY(!QFileInfo::exists(cache));
    }

    // A copy of the same process number that ended while making its lock file left it under
    // the name the file is made under before it is linked into place.
    void madeFileLeftBeside()
    {
        const QString beside
            = lockPath_ + '.' + QString::number(QCoreApplication::applicationPid());
        writeFile(beside, "1\nleft\n");
        forms::ProcessProgramService program;
        QVERIFY(!program.previousInstance());
        QCOMPARE(lockHolder(lockPath_), QCoreApplication::applicationPid());
        QVERIFY(!QFileInfo::exists(beside));
    }

    void leftLockFile_data()
    {
        const QByteArray name
            = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
        const QByteArray host = QSysInfo::machineHostName().toUtf8();

        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("garbage") << QByteArray("\x01\xff not a lock\n") << false;
        QTest::newRow("no process id") << "\n" + name + "\n" + host + "\n" << false;
        QTest::newRow("holder ended") << "{dead}\n" + name + "\n" + host + "\n" << false;
        QTest::newRow("id of another program") << "{live}\nsomething-else\n" + host + "\n" << false;
        QTest::newRow("holder alive") << "{live}\n" + name + "\n" + host + "\n" << true;
    }

    void leftLockFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, refused);
        const Child child("--live");
        QVERIFY(child.ready());
        content.replace("{live}", QByteArray::number(child.pid()));
        content.replace("{dead}", QByteArray::number(deadPid()));
        writeFile(lockPath_, content);

        forms::ProcessProgramService program;
        QCOMPARE(program.previousInstance(), refused);
        if (refused) {
            QCOMPARE(fileBytes(lockPath_), content);
            return;
        }
        QCOMPARE(lockHolder(lockPath_), QCoreApplication::applicationPid());
        forms::ProcessProgramService second;
        QVERIFY(second.previousInstance());
    }

    void fifoInPlaceOfTheLock()
    {
        // A read that waits for a writer would hang here: end the test program instead.
        ::alarm(60);
        QCOMPARE(::mkfifo(QFile::encodeName(lockPath_).constData(), 0600), 0);
        forms::ProcessProgramService program;
        QVERIFY(!program.previousInstance());
        QCOMPARE(lockHolder(lockPath_), QCoreApplication::applicationPid());
        ::alarm(0);
    }

    void runningCopyRefusesUntilItEnds()
    {
        {
            Child running("--hold-lock");
            QVERIFY(running.ready());
            QCOMPARE(lockHolder(lockPath_), running.pid());
            QVERIFY(forms::ProcessProgramService().previousInstance());
            running.kill();
            forms::ProcessProgramService next;
            QVERIFY(!next.previousInstance());
            QCOMPARE(lockHolder(lockPath_), QCoreApplication::applicationPid());
        }
        {
            // Its file emptied under it: still held, by the running copy's lock on the file.
            Child running("--hold-lock");
            QVERIFY(running.ready());
            writeFile(lockPath_, {});
            QVERIFY(forms::ProcessProgramService().previousInstance());
            running.kill();
            QVERIFY(!forms::ProcessProgramService().previousInstance());
        }
    }

    // Only a live copy refuses a start: a runtime folder that cannot hold the lock sends it to
    // a folder of the user's own under the cache folder, which a second start finds too.
    void lockErrorsDoNotRefuse_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<bool>("ownFolderUsable");
        QTest::newRow("no runtime folder, a file in its stand-in's place") << "file" << true;
        QTest::newRow("no runtime folder, its stand-in another user's") << "other user" << true;
        QTest::newRow("a folder in place of the lock") << "folder" << true;
        QTest::newRow("nothing usable: runs without a lock") << "folder" << false;
    }
    void lockErrorsDoNotRefuse()
    {
        QFETCH(QString, trouble);
        QFETCH(bool, ownFolderUsable);
        const QString cache = dir_->filePath("cache");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const QString ownFolder = cache + "/lumora-viewer/runtime";
        if (!ownFolderUsable) {
            // A link to a folder that is not the user's to trust.
            QVERIFY(QDir().mkpath(cache + "/lumora-viewer"));
            QVERIFY(QFile::link(dir_->path(), ownFolder));
        }
        const QString standIn = dir_->filePath("runtime-"
            + QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? "root" : qgetenv("USER")));
        if (trouble == "folder") {
            QVERIFY(QDir().mkpath(lockPath_));
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", QFile::encodeName(dir_->path()));
            if (trouble == "file") {
                writeFile(standIn, "in the way");
            } else {
                if (::geteuid() != 0)
                    QSKIP("needs root, to make a folder of another user's");
                QVERIFY(QDir().mkpath(standIn));
                QCOMPARE(::chown(QFile::encodeName(standIn).constData(), 65534, 65534), 0);
            }
        }

        forms::ProcessProgramService first;
        QVERIFY(!first.previousInstance());
        if (!ownFolderUsable) {
            QVERIFY(first.instanceFolder().isEmpty());
            return;
        }
        QCOMPARE(first.instanceFolder(), ownFolder);
        QCOMPARE(lockHolder(ownFolder + "/lumora-viewer.lock"), QCoreApplication::applicationPid());
        struct stat info
        { };
        QCOMPARE(::lstat(QFile::encodeName(ownFolder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0700u);
        forms::ProcessProgramService second;
        QVERIFY(second.previousInstance());
        QCOMPARE(second.instanceFolder(), ownFolder);
    }

    void noRoomForTheLock()
    {
        // Every write fails, as on a full disk: the copy says why and runs.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_->filePath("cache")));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { "--no-room" });
        QVERIFY(child.waitForFinished(10'000));
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(child.readAllStandardError().contains("No running-copy lock could be taken"),
            "no reason given");
    }

private:
    std::optional<QTemporaryDir> dir_;
    QString lockPath_;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == "--hold-lock")
        return holdLock();
    if (args.size() == 2 && args[1] == "--live")
        return live();
    if (args.size() == 2 && args[1] == "--no-room")
        return lockWithNoRoom();
    TestProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program.moc"
