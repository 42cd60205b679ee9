// SPDX-License-Identifier: GPL-2.0-or-later
// The installed program, file by file, in a temporary prefix: each file in its place and
// nothing else, and the desktop entry, metainfo, file types, icon and man page as the
// desktop's own tools read them.
#include <QAction>
#include <QDirIterator>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include "app/Form1.h"
#include "app/command_line.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

// Installs the build with cmake into a temporary prefix and checks what arrived there, with the
// desktop's own tools and by reading the files. Child processes go through `run`, which returns
// exit status and output together; `install` uses it for cmake. The slot initTestCase fills the
// shared prefix under `root_` first, and the later tests read from it, while eachFileInItsPlace
// installs into roots of its own. A test whose tool is not on the machine is skipped, not failed.
struct Run
{
    int status = -1; // -1: did not start, crashed or took too long
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A program that cannot start, one still running after 60 seconds and one that dies of a
    // signal all end here with the default Run. Its status of -1 never equals the 0 that the tests
    // ask for.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
        QString::fromLocal8Bit(process.readAllStandardError()) };
}

QString install(const QString& prefix, const QString& destDir = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set even when `destDir` is empty, so that a DESTDIR inherited from the caller's environment
    // cannot send the files somewhere else.
    environment.insert("DESTDIR", destDir);
    const Run done
        = run(LUMORA_CMAKE, { "--install", LUMORA_BUILD_DIR, "--prefix", prefix }, environment);
    return done.status == 0 ? QString() : done.out + done.err;
}

// Every file below `root`, relative to it, with a "*" after those that can be run.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    // Hidden and system entries are listed too, so a stray dot file or dangling link shows up as
    // one file too many instead of going unnoticed.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        files << QDir(root).relativeFilePath(file.filePath()) + (file.isExecutable() ? "*" : "");
    }
    // The iterator promises no order, and the expected list is compared entry by entry.
    files.sort();
    return files;
}

// The keys of a desktop entry's main group.
QHash<QString, QString> desktopEntry(const QString& path)
{
    QHash<QString, QString> keys;
    bool inMain = false;
    for (const QString& line : QString::fromUtf8(fileBytes(path)).split('\n')) {
        // Later groups, such as those of desktop actions, can have a Name or Exec of their own,
        // which would overwrite the main group's value in the hash.
        if (line.startsWith('['))
            inMain = line == "[Desktop Entry]";
        else if (inMain && !line.startsWith('#') && line.contains('='))
            keys.insert(line.section('=', 0, 0), line.section('=', 1));
    }
    return keys;
}

// The nine formats, and PNG, WebP and TIFF beyond them.
const QStringList fileTypes = { "image/bmp", "image/x-dib", "image/rle", "image/gif", "image/jpeg",
    "image/vnd.microsoft.icon", "image/x-win-bitmap", "image/wmf", "image/emf", "image/png",
    "image/webp", "image/tiff" };

// A macro, since QSKIP returns from the function it stands in: from a helper function, the test
// itself would run on. `tool` must be a string literal, because the message is joined to it by the
// preprocessor's neighbour.
#define REQUIRE_TOOL(tool)                                                                         \
    if (QStandardPaths::findExecutable(tool).isEmpty())                                            \
        QSKIP(tool " is not installed (scripts/install-deps.sh installs it)");

} // namespace

// QtTest runs initTestCase before the other slots and skips them when it fails, so they can take a
// complete prefix for granted.
class InstallTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(root_.isValid());
        const QString error = install(prefix());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void eachFileInItsPlace_data()
    {
        QTest::addColumn<bool>("destDir");
        QTest::newRow("--prefix") << false;
        QTest::newRow("DESTDIR and --prefix") << true;
    }
    void eachFileInItsPlace()
    {
        QFETCH(bool, destDir);
        // A fresh root for each row: the shared prefix gains a mimeinfo.cache in
        // fileTypesReachViewer, and one row's files must not turn up in the other's list.
        QTemporaryDir root;
        // A prefix nobody has: were DESTDIR ignored, it would appear on this machine.
        const QString prefix = destDir
            ? "/lumora-viewer-test-prefix-" + QFileInfo(root.path()).fileName()
            : root.filePath("p");
        const QString error = destDir ? install(prefix, root.path()) : install(prefix);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!destDir || !QFileInfo::exists(prefix));

        // DESTDIR is put in front of the whole prefix: with the root /tmp/x the files lie in
        // /tmp/x/lumora-viewer-test-prefix-x. Without it the prefix is already the full path,
        // /tmp/x/p.
        const QString installed = destDir ? root.path() + prefix : prefix;
        // The list starts at the root, not at the prefix, so a file installed beside the prefix
        // fails the test as well. Replacing "^" puts the prefix's relative path before each
        // expected name, as in "p/bin/lumora-viewer*".
        QCOMPARE(filesBelow(root.path()),
            QStringList({ "bin/lumora-viewer*", "libexec/lumora-viewer/lumora-metafile*",
                            "share/applications/lumora-viewer.desktop",
                            "share/icons/hicolor/scalable/apps/lumora-viewer.svg",
                            "share/man/man1/lumora-viewer.1",
                            "share/metainfo/org.lumora.viewer.metainfo.xml" })
                .replaceInStrings(
                    QRegularExpression("^"), QDir(root.path()).relativeFilePath(installed) + '/'));
        // The installed program is the one built.
        QCOMPARE(fileBytes(installed + "/bin/lumora-viewer"),
            fileBytes(LUMORA_BUILD_DIR "/lumora-viewer"));
        // Each file installed once: the manifest, which uninstalling and packaging read, names
        // each one once.
        QStringList manifest
            = QString::fromUtf8(fileBytes(LUMORA_BUILD_DIR "/install_manifest.txt"))
                  .split('\n', Qt::SkipEmptyParts);
        // An empty list has no duplicates either, so the count below would prove nothing without
        // this.
        QVERIFY(!manifest.isEmpty());
        QCOMPARE(manifest.removeDuplicates(), 0);
    }

    void desktopEntry()
    {
        REQUIRE_TOOL("desktop-file-validate");
        const QString path = prefix() + "/share/applications/lumora-viewer.desktop";
        const Run validated = run("desktop-file-validate", { path });
        QCOMPARE(validated.status, 0);
        QCOMPARE(validated.out + validated.err, QString()); // not even a hint

        // The slot has the same name as the free function and hides it inside the class; the
        // leading :: reaches the function.
        const QHash<QString, QString> keys = ::desktopEntry(path);
        QCOMPARE(keys["Name"], QString("Lumora Viewer 99"));
        QCOMPARE(keys["GenericName"], QString("Picture Viewer"));
        QCOMPARE(keys["Categories"], QString("Graphics;Viewer;2DGraphics;RasterGraphics;"));
        QCOMPARE(keys["Exec"], QString("lumora-viewer %f"));
        // The program is the first word of Exec, "lumora-viewer" of "lumora-viewer %f", and must
        // be one that this prefix really installs.
        QVERIFY(QFileInfo(prefix() + "/bin/" + keys["Exec"].section(' ', 0, 0)).isExecutable());
        QVERIFY(QFile::exists(
            prefix() + "/share/icons/hicolor/scalable/apps/" + keys["Icon"] + ".svg"));
        // The class Qt gives the windows: the application name set at start.
        QCOMPARE(keys["StartupWMClass"], QString("lumora-viewer"));
        const QStringList types = keys["MimeType"].split(';', Qt::SkipEmptyParts);
        // Containment is enough: the entry may list further types, such as the older names of a
        // format.
        for (const QString& type : fileTypes)
            QVERIFY2(types.contains(type), qPrintable(type));
    }

    void metainfo()
    {
        REQUIRE_TOOL("appstreamcli");
        const QString path = prefix() + "/share/metainfo/org.lumora.viewer.metainfo.xml";
        // Without the network no link is followed, so the result does not depend on being online.
        // Pedantic remarks may be printed, but just the exit status decides; the output is kept
        // for the failure message.
        const Run validated = run("appstreamcli", { "validate", "--no-net", "--pedantic", path });
        QVERIFY2(validated.status == 0, qPrintable(validated.out + validated.err));

        const QString xml = QString::fromUtf8(fileBytes(path));
        const auto launchable
            = QRegularExpression("<launchable type=\"desktop-id\">([^<]+)<").match(xml);
        QVERIFY(launchable.hasMatch());
        QVERIFY(QFile::exists(prefix() + "/share/applications/" + launchable.captured(1)));
        // The newest release is the version the program reports.
        const auto release = QRegularExpression("<release version=\"([^\"]+)\"").match(xml);
        // The pattern finds the first release element in the file, so the newest release has to
        // stand at the top.
        QVERIFY(release.hasMatch());
        const Run version = run(prefix() + "/bin/lumora-viewer", { "--version" });
        // Takes the word between ") " and " (Build ": output containing ") 1.2.3 (Build 7" would
        // give 1.2.3.
        const auto reported = QRegularExpression("\\) ([^ ]+) \\(Build ").match(version.out);
        QVERIFY2(reported.hasMatch(), qPrintable(version.out));
        QCOMPARE(reported.captured(1), release.captured(1));
    }

    void fileTypesReachViewer_data()
    {
        QTest::addColumn<QString>("type");
        for (const QString& type : fileTypes)
            QTest::newRow(qPrintable(type)) << type;
        QTest::newRow("image/x-emf, an older name") << "image/x-emf";
    }
    void fileTypesReachViewer()
    {
        QFETCH(QString, type);
        REQUIRE_TOOL("update-desktop-database");
        REQUIRE_TOOL("xdg-mime");
        const QString applications = prefix() + "/share/applications";
        // The first row to get here builds the cache in the shared prefix, and the later rows
        // reuse it.
        if (!QFile::exists(applications + "/mimeinfo.cache"))
            QCOMPARE(run("update-desktop-database", { applications }).status, 0);

        // Only the prefix's data: no desktop session, no user choices.
        QProcessEnvironment environment;
        // The environment starts out empty, and xdg-mime is a script that needs PATH to find its
        // tools. With XDG_DATA_DIRS naming the prefix alone, a viewer installed on the machine
        // cannot be the answer.
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.insert("HOME", root_.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", root_.filePath("home/.config"));
        environment.insert("XDG_CONFIG_DIRS", root_.filePath("etc-xdg"));
        environment.insert("XDG_DATA_HOME", root_.filePath("home/.local/share"));
        environment.insert("XDG_DATA_DIRS", prefix() + "/share");
        const Run query = run("xdg-mime", { "query", "default", type }, environment);
        QCOMPARE(query.status, 0);
        QCOMPARE(query.out.trimmed(), QString("lumora-viewer.desktop"));
    }

    void iconIsLightBlueOnBlack()
    {
        QSvgRenderer icon(prefix() + "/share/icons/hicolor/scalable/apps/lumora-viewer.svg");
        QVERIFY(icon.isValid());
        QCOMPARE(icon.viewBoxF().width(), icon.viewBoxF().height());
        QImage drawn(64, 64, QImage::Format_ARGB32);
        // A new QImage holds undefined bytes; what the icon leaves bare must have alpha 0 to be
        // left out of the count below.
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        icon.render(&painter);
        painter.end();
        int black = 0, lightBlue = 0, opaque = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // Blended pixels on the outline are left out, so the shares are taken of fully
                // covered pixels.
                if (c.alpha() < 255)
                    continue;
                ++opaque;
                black += c == Qt::black;
                lightBlue += c == QColor(102, 204, 255);
            }
        // Were all 4096 pixels opaque, this would ask for more than 1024 black and more than 409
        // light blue ones. An icon that draws nothing fails too, as 0 > 0 is false.
        QVERIFY2(black > opaque / 4 && lightBlue > opaque / 10,
            qPrintable(
                QString("%1 black, %2 light blue of %3").arg(black).arg(lightBlue).arg(opaque)));
        QVERIFY(black + lightBlue > opaque * 8 / 10); // the rest is the edges between them
    }

    void manPage()
    {
        REQUIRE_TOOL("groff");
        const QString page = prefix() + "/share/man/man1/lumora-viewer.1";
        const Run checked = run("groff", { "-man", "-ww", "-z", page });
        QCOMPARE(checked.status, 0);
        // groff reports its warnings on stderr and still exits with 0, so the status alone would
        // let them pass.
        QCOMPARE(checked.err, QString());
        if (!QStandardPaths::findExecutable("lexgrog").isEmpty())
            QVERIFY(run("lexgrog", { page }).out.contains("\"lumora-viewer - "));

        // Every option of --help is described.
        const Run rendered = run("groff", { "-man", "-Tutf8", "-P-cbou", page });
        QCOMPARE(rendered.status, 0);
        // The short name is optional: "  -h, --help" gives two names, a line with a long name
        // alone gives an empty first capture, which the loop passes over.
        const QRegularExpression option(
            "^\\s+(?:(-\\w), )?(--[\\w-]+)", QRegularExpression::MultilineOption);
        int options = 0;
        for (const auto& match : option.globalMatch(helpText())) {
            for (const QString& name : match.capturedTexts().mid(1))
                QVERIFY2(name.isEmpty() || rendered.out.contains(name), qPrintable(name));
            ++options;
        }
        // Shows that the pattern matched at all. An option added to the help text changes this
        // count.
        QCOMPARE(options, 2);

        // Every key of the main window's menus is listed under KEYS: the tags of its entries
        // (".BR Ctrl+D \", \" Delete") name the keys as Qt does.
        const QString source = QString::fromUtf8(fileBytes(page));
        const QString keysSection = source.section("\n.SH KEYS\n", 1).section("\n.SH ", 0, 0);
        const QRegularExpression argument("\"([^\"]*)\"|(\\S+)");
        QSet<QKeySequence> listed;
        const QStringList lines = keysSection.split('\n');
        // Starts at 1 because each line is judged by the one before it: in man source, the line
        // after .TP is the entry's tag.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i - 1] != ".TP")
                continue;
            // The text after the macro's name is split into arguments. From .BR Ctrl+D ", " Delete
            // come three, and the separator is dropped, which leaves two keys.
            for (const auto& match : argument.globalMatch(lines[i].section(' ', 1))) {
                // One alternative of the pattern matches at a time and the other capture is empty,
                // so joining them gives the argument without its quotes.
                const QString key = match.captured(1) + match.captured(2);
                if (key != ", ")
                    listed << QKeySequence::fromString(key, QKeySequence::PortableText);
            }
        }
        WindowTest t;
        Form1& w = t.start();
        // The menus are walked with a queue: an item that opens a menu adds that menu's items at
        // the end, so submenus of any depth are reached.
        QList<QAction*> items = w.menuBar()->actions();
        int keys = 0;
        while (!items.isEmpty()) {
            QAction* item = items.takeFirst();
            if (item->menu())
                items << item->menu()->actions();
            for (const QKeySequence& key : item->shortcuts()) {
                QVERIFY2(listed.contains(key), qPrintable(key.toString() + " " + item->text()));
                ++keys;
            }
        }
        // Guards against a walk that found no shortcuts and therefore compared nothing.
        QVERIFY(keys > 10);
    }

private:
    QString prefix() const { return root_.filePath("prefix"); }

    // Removed with everything in it when the test object is destroyed.
    QTemporaryDir root_;
};

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
