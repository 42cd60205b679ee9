// SPDX-License-Identifier: GPL-2.0-or-later
// The freedesktop.org Trash on real files: the home trash and the trash of a second file
// system, the info file, name clashes and failures; what we trash is listed and restored by
// the desktop's own tools (gio with gvfs, trash-cli).
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/forms/error.h"
#include "app/forms/native_name.h"
#include "app/platform/trash.h"
#include "tests/support/testhome.h"

namespace {

const QByteArray uid = QByteArray::number(::getuid());

// Files are written and read by their bytes: a name need not be UTF-8.
bool writeBytes(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

// The file's bytes, or "(missing)".
QByteArray readBytes(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "(missing)";
    QByteArray content;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, n);
    ::close(fd);
    return content;
}

// Removes the files when it goes: Qt cannot remove a name that is not UTF-8, which a
// temporary folder would then leave behind.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QList<QByteArray> paths)
        : paths_(std::move(paths))
    { }
    ~RemoveOnExit()
    {
        for (const QByteArray& path : paths_)
            ::unlink(path.constData());
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    QList<QByteArray> paths_;
};

bool exists(const QByteArray& path)
{
    struct stat st
    { };
    return ::lstat(path.constData(), &st) == 0;
}

QString fromBytes(const QByteArray& path)
{
    return forms::nameFromNative(path);
}

// Runs a tool to its end; its output, or nullopt when it fails.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments,
    const QByteArray& folder = {}, const QByteArray& input = {})
{
    QProcess tool;
    if (!folder.isEmpty())
        tool.setWorkingDirectory(fromBytes(folder));
    tool.start(program, arguments);
    if (!tool.waitForStarted(10000))
        return std::nullopt;
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

// gio reaches the trash through gvfs, on a session bus of its own for each call.
std::optional<QByteArray> gio(const QStringList& arguments)
{
    return runTool("dbus-run-session", QStringList { "--", "gio", "trash" } + arguments);
}

// How gio shows a path: control bytes and bytes that are not UTF-8 as \xhh.
QByteArray shownByGio(const QByteArray& path)
{
    QByteArray shown;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80)
            shown += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            shown += c;
    }
    return shown;
}

// How trash-cli shows a path: bytes that are not UTF-8 as U+FFFD.
QByteArray shownByTrashCli(const QByteArray& path)
{
    return forms::displayName(fromBytes(path)).toUtf8();
}

// The trash line gio lists for `original`: its trash URI, or empty.
QString gioUri(const QByteArray& listing, const QByteArray& original)
{
    const qsizetype tab = listing.indexOf('\t' + shownByGio(original) + '\n');
    if (tab < 0)
        return {};
    const qsizetype start = listing.lastIndexOf('\n', tab) + 1;
    return QString::fromUtf8(listing.mid(start, tab - start));
}

} // namespace

// A second file system for the test's own use: a ramfs mounted in the test's private mount
// namespace (gvfs leaves a tmpfs out as a system mount), gone when the test ends. Where no
// mount can be made it is a plain folder, which the trash is then told is a top folder. Not
// in the anonymous namespace: the tests' closures hold it, and a unity build would warn.
class OtherDrive
{
public:
    explicit OtherDrive(bool canMount)
        : top_(nativePath(dir_.path()))
    {
        mounted_ = canMount && ::mount("ramfs", top_.constData(), "ramfs", 0, "mode=0755") == 0;
    }
    ~OtherDrive()
    {
        if (mounted_)
            ::umount2(top_.constData(), MNT_DETACH);
    }
    OtherDrive(const OtherDrive&) = delete;
    OtherDrive& operator=(const OtherDrive&) = delete;

    bool mounted() const { return mounted_; }
    QByteArray top() const { return top_; }
    QByteArray can() const { return top_ + "/.Trash-" + uid; }
    void moveToTrash(const QByteArray& path) const
    {
        if (mounted_)
            forms::FreedesktopTrash().moveToTrash(fromBytes(path));
        else
            forms::FreedesktopTrash::moveToTopdirTrash(fromBytes(path), fromBytes(top_));
    }
    bool makeReadOnly() const
    {
        return mounted_
            && ::mount(nullptr, top_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    static QByteArray nativePath(const QString& path) { return forms::nativePath(path); }

    QTemporaryDir dir_;
    QByteArray top_;
    bool mounted_ = false;
};

class TrashTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Deletion dates are local time: a zone away from UTC shows one written in UTC.
        qputenv("TZ", "XST-5:30");
        ::tzset();
        // Mounts made in a private namespace vanish with the test, whatever happens to it.
        canMount_ = ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const TestHome home;
        haveTools_ = gio({ "--list" }).has_value() && runTool("trash-list", {}).has_value();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("escaped");
        QTest::addColumn<bool>("otherDrive");
        QTest::addColumn<QString>("restorer");
        // gio 2.74 restores a name with control bytes or bytes that are not UTF-8 under its
        // escaped form ("new\x0aline"), and trash-cli 0.17 puts U+FFFD for bytes that are not
        // UTF-8: such rows are restored by the tool that gets them right, or by none; the info
        // file is the same that gio writes when it trashes such a file itself.
        const struct
        {
            const char* name;
            const char* escaped;
            const char* restorer;
        } names[] = {
            { "plain.jpg", "plain.jpg", "gio" },
            { "with space.jpg", "with%20space.jpg", "trash-cli" },
            { "100%.jpg", "100%25.jpg", "gio" },
            { "a#b.jpg", "a%23b.jpg", "trash-cli" },
            { "new\nline.jpg", "new%0Aline.jpg", "trash-cli" },
            { "caf\xe9.jpg", "caf%E9.jpg", "" },
            { "-h.jpg", "-h.jpg", "gio" },
        };
        for (const bool other : { false, true }) {
            for (const auto& n : names) {
                QTest::addRow("%s: %s", other ? "other drive" : "home", n.escaped)
                    << QByteArray(n.name) << QByteArray(n.escaped) << other << QString(n.restorer);
            }
        }
    }
    void roundTrip()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, escaped);
        QFETCH(bool, otherDrive);
        QFETCH(QString, restorer);
        const TestHome home;
        const OtherDrive drive(canMount_ && otherDrive);
        const QByteArray folder
            = (otherDrive ? drive.top() : forms::nativePath(home.path())) + "/pics";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        const QByteArray path = folder + '/' + name;
        const QByteArray can
            = otherDrive ? drive.can() : forms::nativePath(home.dataHome()) + "/Trash";
        const RemoveOnExit remove(
            { path, can + "/files/" + name, can + "/info/" + name + ".trashinfo" });
        QVERIFY(writeBytes(path, "picture " + name));

        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
        if (otherDrive)
            drive.moveToTrash(path);
        else
            forms::FreedesktopTrash().moveToTrash(fromBytes(path));
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(!exists(path));

        QCOMPARE(readBytes(can + "/files/" + name), "picture " + name);
        const QList<QByteArray> lines = readBytes(can + "/info/" + name + ".trashinfo").split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QByteArray("[Trash Info]"));
        // Relative to the top folder on another drive, absolute in the home trash.
        QCOMPARE(lines[1], "Path=" + (otherDrive ? "pics/" + escaped : folder + '/' + escaped));
        QVERIFY(lines[2].startsWith("DeletionDate="));
        const QDateTime deleted
            = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), Qt::ISODate);
        QVERIFY2(deleted >= before && deleted <= after, lines[2].constData());
        QCOMPARE(lines[3], QByteArray());

        if (otherDrive && !drive.mounted())
            QSKIP("no mount can be made here; the desktop's tools see mounted drives only");
        if (!haveTools_)
            QSKIP("needs gio with gvfs and trash-cli (scripts/install-deps.sh)");
        const auto gioList = gio({ "--list" });
        QVERIFY(gioList);
        const QString uri = gioUri(*gioList, path);
        QVERIFY2(!uri.isEmpty(), gioList->constData());
        const auto trashList = runTool("trash-list", {});
        QVERIFY(trashList);
        QVERIFY2(trashList->contains(' ' + shownByTrashCli(path) + '\n'), trashList->constData());

        if (restorer.isEmpty())
            return;
        if (restorer == "gio")
            QVERIFY(gio({ "--restore", uri }));
        else
            QVERIFY(runTool("trash-restore", {}, folder, "0\n"));
        QCOMPARE(readBytes(path), "picture " + name);
        QVERIFY(!exists(can + "/files/" + name));
        QVERIFY(!exists(can + "/info/" + name + ".trashinfo"));
    }

    void nameClashReplacesNothing_data()
    {
        QTest::addColumn<bool>("otherDrive");
        QTest::newRow("home") << false;
        QTest::newRow("other drive") << true;
    }
    void nameClashReplacesNothing()
    {
        QFETCH(bool, otherDrive);
        const TestHome home;
        const OtherDrive drive(canMount_ && otherDrive);
        const QByteArray folder = otherDrive ? drive.top() : forms::nativePath(home.path());
        const QByteArray can
            = otherDrive ? drive.can() : forms::nativePath(home.dataHome()) + "/Trash";
        const auto trash = [&](const QByteArray& name, const QByteArray& content) {
            QVERIFY(writeBytes(folder + '/' + name, content));
            if (otherDrive)
                drive.moveToTrash(folder + '/' + name);
            else
                forms::FreedesktopTrash().moveToTrash(fromBytes(folder + '/' + name));
        };
        trash("a.jpg", "first");
        trash("a.jpg", "second");
        // The number goes before the whole extension, and a leading dot is no extension.
        trash("a.tar.gz", "first archive");
        trash("a.tar.gz", "second archive");
        trash(".hidden", "first hidden");
        trash(".hidden", "second hidden");
        // A file in the trash without its info file keeps its name too.
        QVERIFY(writeBytes(can + "/files/b", "stray"));
        trash("b", "new");

        QCOMPARE(readBytes(can + "/files/a.jpg"), QByteArray("first"));
        QCOMPARE(readBytes(can + "/files/a.2.jpg"), QByteArray("second"));
        QCOMPARE(readBytes(can + "/files/a.2.tar.gz"), QByteArray("second archive"));
        QCOMPARE(readBytes(can + "/files/.hidden.2"), QByteArray("second hidden"));
        QVERIFY(exists(can + "/info/a.2.tar.gz.trashinfo"));
        QVERIFY(exists(can + "/info/.hidden.2.trashinfo"));
        QCOMPARE(readBytes(can + "/files/b"), QByteArray("stray"));
        QCOMPARE(readBytes(can + "/files/b.2"), QByteArray("new"));
        QVERIFY(exists(can + "/info/a.jpg.trashinfo"));
        QVERIFY(exists(can + "/info/a.2.jpg.trashinfo"));
        QVERIFY(exists(can + "/info/b.2.trashinfo"));
        QVERIFY(!exists(can + "/info/b.trashinfo"));

        if (!haveTools_ || (otherDrive && !drive.mounted()))
            QSKIP("the listing needs the desktop's tools and a mounted drive");
        const auto listing = runTool("trash-list", {});
        QVERIFY(listing);
        QCOMPARE(listing->count(folder + "/a.jpg\n"), 2);
        QCOMPARE(listing->count(folder + "/b\n"), 1);
    }

    void sharedTrashFolder_data()
    {
        QTest::addColumn<QString>("shared");
        QTest::addColumn<bool>("used");
        QTest::newRow("sticky .Trash") << "sticky" << true;
        QTest::newRow(".Trash not sticky") << "plain" << false;
        QTest::newRow(".Trash a link to a sticky folder") << "link" << false;
    }
    void sharedTrashFolder()
    {
        QFETCH(QString, shared);
        QFETCH(bool, used);
        const TestHome home;
        const OtherDrive drive(canMount_);
        const QByteArray top = drive.top();
        const QByteArray sticky = shared == "link" ? top + "/elsewhere" : top + "/.Trash";
        QVERIFY(::mkdir(sticky.constData(), 0777) == 0);
        QVERIFY(::chmod(sticky.constData(), shared == "plain" ? 0777 : 01777) == 0);
        if (shared == "link")
            QVERIFY(::symlink("elsewhere", (top + "/.Trash").constData()) == 0);
        QVERIFY(writeBytes(top + "/a.jpg", "picture"));
        drive.moveToTrash(top + "/a.jpg");
        const QByteArray can = used ? top + "/.Trash/" + uid : drive.can();
        QCOMPARE(readBytes(can + "/files/a.jpg"), QByteArray("picture"));
        QVERIFY(exists(can + "/info/a.jpg.trashinfo"));
        QCOMPARE(exists(drive.can()), !used);
        QCOMPARE(exists(sticky + '/' + uid), used);
    }

    void failureKeepsFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("gone meanwhile") << "gone";
        QTest::newRow("home trash cannot be made") << "home trash is a file";
        QTest::newRow("no trash can be made on the drive") << "drive trash is a file";
        QTest::newRow("drive trash is a link") << "drive trash is a link";
        QTest::newRow("read-only medium") << "read-only";
    }
    void failureKeepsFile()
    {
        QFETCH(QString, fault);
        const TestHome home;
        const OtherDrive drive(canMount_);
        const QTemporaryDir elsewhere;
        const bool onDrive = fault.startsWith("drive") || fault == "read-only";
        const QByteArray folder = onDrive ? drive.top() : forms::nativePath(home.path());
        const QByteArray path = folder + "/a.jpg";
        if (fault != "gone")
            QVERIFY(writeBytes(path, "picture"));
        if (fault == "home trash is a file")
            QVERIFY(writeBytes(forms::nativePath(home.dataHome()) + "/Trash", ""));
        if (fault == "drive trash is a file")
            QVERIFY(writeBytes(drive.can(), ""));
        if (fault == "drive trash is a link")
            QVERIFY(
                ::symlink(forms::nativePath(elsewhere.path()).constData(), drive.can().constData())
                == 0);
        if (fault == "read-only" && !drive.makeReadOnly())
            QSKIP("no read-only mount can be made here");

        if (onDrive)
            QVERIFY_THROWS_EXCEPTION(forms::Error, drive.moveToTrash(path));
        else
            QVERIFY_THROWS_EXCEPTION(
                forms::Error, forms::FreedesktopTrash().moveToTrash(fromBytes(path)));
        if (fault != "gone")
            QCOMPARE(readBytes(path), QByteArray("picture"));
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        // No info file is left behind for a file that never arrived.
        const QString info
            = onDrive ? fromBytes(drive.can()) + "/info" : home.dataHome() + "/Trash/info";
        QVERIFY(QDir(info).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

private:
    bool canMount_ = false;
    bool haveTools_ = false;
};

QTEST_GUILESS_MAIN(TrashTest)
#include "tst_trash.moc"
