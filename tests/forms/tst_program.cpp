// The running-copy lock on real lock files in a private runtime folder: what a crash, a power
// cut or a stray file leaves there is taken over; a running copy still refuses the next one.
// Some cases run this program again as a child process (see main) to be that running copy.

#include "app/forms/program.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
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

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        dir_.emplace();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_->path()));
        lockPath_ = dir_->filePath("lumora-viewer.lock");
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
    TestProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program.moc"
