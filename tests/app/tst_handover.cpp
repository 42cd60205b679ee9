// SPDX-License-Identifier: GPL-2.0-or-later
// The hand-over socket on a real local socket in a private runtime folder: who may reach it,
// what it takes, and what it drops without an answer.
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <fcntl.h>
#include <future>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/forms/native_name.h"
#include "app/instance_handover.h"
#include "tests/support/testhome.h"

namespace {

// handOverPath waits on its socket, so it runs on a thread of its own while this one serves.
bool handOverWhileServing(const QString& path)
{
    auto result = std::async(std::launch::async, [path] { return handOverPath(path, 5000); });
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    return result.get();
}

} // namespace

class HandoverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Made for the user alone, whether its folder is the user's alone (the runtime folder) or
    // one that others may enter, and nothing else is left beside it.
    void socketIsTheUsersAlone_data()
    {
        QTest::addColumn<bool>("folderOthersEnter");
        QTest::newRow("in the runtime folder") << false;
        QTest::newRow("in a folder others may enter") << true;
    }
    void socketIsTheUsersAlone()
    {
        QFETCH(bool, folderOthersEnter);
        TestHome home;
        const QString folder = folderOthersEnter ? home.path() + "/shared" : home.runtimeDir();
        if (folderOthersEnter)
            QCOMPARE(::mkdir(QFile::encodeName(folder).constData(), 0755), 0);
        HandoverServer server;
        QVERIFY2(server.listen(folder), qPrintable(server.errorString()));
        QVERIFY(handoverSocketPath(folder).startsWith(folder + '/'));
        struct stat status
        { };
        QCOMPARE(::stat(QFile::encodeName(handoverSocketPath(folder)).constData(), &status), 0);
        QVERIFY(S_ISSOCK(status.st_mode));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 077, 0u);
        const QStringList beside = QDir(folder).entryList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(beside.contains(QFileInfo(handoverSocketPath(folder)).fileName()));
        QVERIFY2(std::all_of(beside.begin(), beside.end(),
                     [](const QString& name) { return !name.startsWith("lumora-viewer.socket."); }),
            qPrintable(beside.join(", ")));
    }

    void pathIsTaken_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << QByteArray("photo 1.jpg") << false;
        QTest::newRow("folder") << QByteArray("Pictures été") << true;
        QTest::newRow("name not in UTF-8") << QByteArray("caf\xe9.bmp") << false;
    }
    void pathIsTaken()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, folder);
        TestHome home;
        const QByteArray bytes = QFile::encodeName(home.path()) + '/' + name;
        if (folder) {
            QCOMPARE(::mkdir(bytes.constData(), 0700), 0);
        } else {
            const int fd = ::open(bytes.constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        HandoverServer server;
        QVERIFY(server.listen());
        server.deliver();
        QSignalSpy received(&server, &HandoverServer::pathReceived);

        const QString path = forms::nameFromNative(bytes);
        QVERIFY(handOverWhileServing(path));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(forms::nativePath(received[0][0].toString()), bytes);
    }

    void otherMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("senderCloses"); // else the server must drop the sender
        QTest::addColumn<int>("droppedWithinMs"); // the silent sender's limit is 2000 ms
        QTest::newRow("text, not a path") << QByteArray("hello\0", 6) << false << 5000;
        QTest::newRow("relative path") << QByteArray("photo.jpg\0", 10) << false << 5000;
        QTest::newRow("relative path that exists") << QByteArray(".\0", 2) << false << 5000;
        QTest::newRow("path that does not exist")
            << QByteArray("/no/such/folder/photo.jpg\0", 26) << false << 5000;
        QTest::newRow("more after the path") << QByteArray("/\0/etc\0", 7) << false << 5000;
        // Dropped as soon as it is too long for a path, not when the sender's time is up.
        QTest::newRow("longer than a path") << QByteArray(8192, '/') << false << 500;
        QTest::newRow("no end before closing") << QByteArray("/") << true << 0;
    }
    void otherMessagesAreDropped()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, senderCloses);
        QFETCH(int, droppedWithinMs);
        TestHome home;
        HandoverServer server;
        QVERIFY(server.listen());
        server.deliver();
        QSignalSpy received(&server, &HandoverServer::pathReceived);

        QLocalSocket sender;
        sender.connectToServer(handoverSocketPath());
        QVERIFY(sender.waitForConnected(5000));
        sender.write(message);
        QVERIFY(sender.flush() || sender.bytesToWrite() == 0);
        if (senderCloses) {
            sender.disconnectFromServer();
            QTest::qWait(200);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(
                sender.state(), QLocalSocket::UnconnectedState, droppedWithinMs);
        }
        QCOMPARE(sender.bytesAvailable(), 0); // no answer
        QVERIFY(received.isEmpty());

        // The server still takes a good path afterwards.
        QVERIFY(handOverWhileServing(home.path()));
        QTRY_COMPARE(received.size(), 1);
    }

    // A process of another user that reaches the socket (here one that keeps the capability
    // to pass the folder's mode bits) is dropped without an answer.
    void anotherUserIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("changing to another user needs root");
        TestHome home;
        HandoverServer server;
        QVERIFY(server.listen());
        QSignalSpy received(&server, &HandoverServer::pathReceived);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(handoverSocketPath()).constData(),
            sizeof address.sun_path);
        const QByteArray message = QFile::encodeName(home.path()) + '\0';

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Only system calls from here on: the exit status tells what happened.
            const uid_t nobody = 65534;
            __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
            __user_cap_data_struct caps[2] {};
            caps[0].effective = caps[0].permitted = 1u << CAP_DAC_OVERRIDE;
            if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0
                || ::syscall(SYS_capset, &header, caps) != 0)
                ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0
                || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                ::_exit(3);
            if (::write(fd, message.constData(), size_t(message.size())) != message.size())
                ::_exit(4);
            char answer = 0;
            ::_exit(::read(fd, &answer, 1) == 1 ? 1 : 0); // 0: closed without an answer
        }
        int status = 0;
        bool ended = false;
        QTRY_VERIFY_WITH_TIMEOUT(
            ended || (ended = ::waitpid(child, &status, WNOHANG) == child), 5000);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(received.isEmpty());
    }

    void silentSenderIsDropped()
    {
        TestHome home;
        HandoverServer server;
        QVERIFY(server.listen());
        QLocalSocket sender;
        sender.connectToServer(handoverSocketPath());
        QVERIFY(sender.waitForConnected(5000));
        QTRY_COMPARE_WITH_TIMEOUT(sender.state(), QLocalSocket::UnconnectedState, 10000);
    }

    // A copy that ended at once (as "Exit" does) leaves its socket file behind: in its place,
    // or, when it ended while making it, beside it under the name a copy of the same process
    // number makes it under.
    void socketLeftByAnEndedCopyIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("suffix");
        QTest::newRow("in its place") << QByteArray();
        QTest::newRow("made by a copy of this process number")
            << "." + QByteArray::number(::getpid());
    }
    void socketLeftByAnEndedCopyIsReplaced()
    {
        QFETCH(QByteArray, suffix);
        TestHome home;
        const QByteArray file = QFile::encodeName(handoverSocketPath()) + suffix;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, file.constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFile::exists(QFile::decodeName(file)));

        QVERIFY(!handOverPath(home.path(), 2000)); // nobody listens there
        HandoverServer server;
        QVERIFY2(server.listen(), qPrintable(server.errorString()));
        QVERIFY(handOverWhileServing(home.path()));
        QCOMPARE(QDir(home.runtimeDir()).entryList(QDir::System), { "lumora-viewer.socket" });
    }

    void noRunningCopy()
    {
        // Tried again until the deadline, then given up.
        TestHome home;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!handOverPath(home.path(), 1000));
        QVERIFY(clock.elapsed() >= 800);
        QVERIFY(clock.elapsed() < 3000);
    }

    void copyThatListensLateStillTakesIt()
    {
        // The running copy has just taken the lock and listens a moment later.
        TestHome home;
        auto result
            = std::async(std::launch::async, [&home] { return handOverPath(home.path(), 5000); });
        QTest::qWait(500);
        HandoverServer server;
        QVERIFY(server.listen());
        server.deliver();
        QSignalSpy received(&server, &HandoverServer::pathReceived);
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QTest::qWait(10);
        QVERIFY(result.get());
        QTRY_COMPARE(received.size(), 1);
    }

    void keptUntilTheWindowIsReady()
    {
        // Paths and a plain start's call to the front, in the order they came.
        TestHome home;
        const QString other = home.path() + "/pics";
        QVERIFY(QDir().mkpath(other));
        HandoverServer server;
        QVERIFY(server.listen());
        QStringList order;
        connect(&server, &HandoverServer::pathReceived, this,
            [&order](const QString& path) { order << path; });
        connect(&server, &HandoverServer::frontRequested, this,
            [&order] { order << QStringLiteral("(front)"); });
        for (const QString& path : { home.path(), QString(), other })
            QVERIFY(handOverWhileServing(path));
        QTest::qWait(100);
        QVERIFY(order.isEmpty());
        server.deliver();
        QCOMPARE(order, QStringList({ home.path(), "(front)", other }));
        QVERIFY(handOverWhileServing(home.path()));
        QTRY_COMPARE(order.size(), 4);
    }
};

QTEST_GUILESS_MAIN(HandoverTest)
#include "tst_handover.moc"
