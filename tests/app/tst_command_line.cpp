// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: what each argument list asks for, the path made absolute, and the built
// program answering --help, --version and wrong options without a display.
#include <QProcess>
#include <QTest>

#include "app/command_line.h"
#include "app/forms/native_name.h"

using Action = CommandLine::Action;

// Calls the parser and the path resolver directly, and starts the built viewer as a child process
// to see its real exit status and output. Qt Test pairs a test slot with the slot of the same name
// ending in _data and runs the test once per row. Columns are fetched by name and type, so a
// column changed in the data slot must change in its QFETCH too.
class CommandLineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A row streams its values in the order the columns are added. Outside Action::Run, parse()
    // compares just the action and the error, so the path and qtArguments of a Help, Version or
    // Error row are not checked.
    void parse_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QByteArray>("path"); // bytes as given; empty with pathGiven false
        QTest::addColumn<bool>("pathGiven");
        QTest::addColumn<QByteArrayList>("qtArguments"); // after the program's name
        QTest::addColumn<QString>("error");

        const QByteArrayList none;
        QTest::newRow("nothing") << none << Action::Run << QByteArray() << false << none
                                 << QString();
        QTest::newRow("a file") << QByteArrayList { "photo.jpg" } << Action::Run
                                << QByteArray("photo.jpg") << true << none << QString();
        // An empty argument still counts as a given path: the path is as empty as in the "nothing"
        // row, and pathGiven alone tells the two apart.
        QTest::newRow("an empty argument")
            << QByteArrayList { "" } << Action::Run << QByteArray() << true << none << QString();
        QTest::newRow("a lone dash is a name") << QByteArrayList { "-" } << Action::Run
                                               << QByteArray("-") << true << none << QString();
        // In UTF-8, 0xE9 opens a three-byte sequence and the dot after it cannot continue one, so
        // a plain decode to text would lose the byte.
        QTest::newRow("a name not in UTF-8")
            << QByteArrayList { "caf\xe9.bmp" } << Action::Run << QByteArray("caf\xe9.bmp") << true
            << none << QString();
        QTest::newRow("-- then a name with a dash")
            << QByteArrayList { "--", "-x.jpg" } << Action::Run << QByteArray("-x.jpg") << true
            << none << QString();
        QTest::newRow("-- then -platform is a name")
            << QByteArrayList { "--", "-platform" } << Action::Run << QByteArray("-platform")
            << true << none << QString();
        // A Qt option may have one dash or two, and its value in the next argument or after an
        // equals sign. xcb and fusion must go with their options, which leaves a.bmp as the single
        // name although it stands in the middle.
        QTest::newRow("Qt's options kept apart") << QByteArrayList { "-platform", "xcb", "a.bmp",
            "--style", "fusion", "-reverse", "-stylesheet=x.qss" }
                                                 << Action::Run << QByteArray("a.bmp") << true
                                                 << QByteArrayList { "-platform", "xcb", "--style",
                                                        "fusion", "-reverse", "-stylesheet=x.qss" }
                                                 << QString();
        QTest::newRow("--help") << QByteArrayList { "--help" } << Action::Help << QByteArray()
                                << false << none << QString();
        QTest::newRow("-h after a file") << QByteArrayList { "a.bmp", "-h" } << Action::Help
                                         << QByteArray("a.bmp") << true << none << QString();
        QTest::newRow("--version") << QByteArrayList { "--version" } << Action::Version
                                   << QByteArray() << false << none << QString();
        // The unknown option comes first and wins: the --help after it does not turn the result
        // into Help.
        QTest::newRow("an unknown option")
            << QByteArrayList { "--bogus", "--help" } << Action::Error << QByteArray() << false
            << none << "unrecognized option '--bogus'";
        QTest::newRow("an unknown short option")
            << QByteArrayList { "-x" } << Action::Error << QByteArray() << false << none
            << "unrecognized option '-x'";
        QTest::newRow("a Qt option without its value")
            << QByteArrayList { "-display" } << Action::Error << QByteArray() << false << none
            << "option '-display' requires an argument";
        QTest::newRow("two names")
            << QByteArrayList { "a.bmp", "b.bmp" } << Action::Error << QByteArray("a.bmp") << true
            << none << "only one FILE or FOLDER can be given";
    }
    void parse()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(Action, action);
        QFETCH(QByteArray, path);
        QFETCH(bool, pathGiven);
        QFETCH(QByteArrayList, qtArguments);
        QFETCH(QString, error);

        // The parser expects the program's name in front, as main receives it; the rows list just
        // what follows it.
        arguments.prepend("/usr/bin/lumora-viewer");
        const CommandLine command = parseCommandLine(arguments);
        QCOMPARE(command.action, action);
        QCOMPARE(command.error, error);
        if (action != Action::Run)
            return;
        // Compared as bytes, so a name that is not UTF-8 must survive the trip into command.path
        // and back.
        QCOMPARE(forms::nativePath(command.path), path);
        QCOMPARE(command.pathGiven, pathGiven);
        qtArguments.prepend("/usr/bin/lumora-viewer");
        QCOMPARE(command.qtArguments, qtArguments);
    }

    void absolutePath_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("workingFolder");
        QTest::addColumn<QString>("absolute");
        QTest::newRow("relative") << "a.bmp"
                                  << "/home/u/Pictures"
                                  << "/home/u/Pictures/a.bmp";
        // The two dots drop Pictures and the single dot vanishes: /home/u/Pictures/../x/./b.gif
        // becomes /home/u/x/b.gif.
        QTest::newRow("up and here") << "../x/./b.gif"
                                     << "/home/u/Pictures"
                                     << "/home/u/x/b.gif";
        // The working folder plays no part here, but the doubled slash and the trailing one are
        // still removed.
        QTest::newRow("absolute") << "/tmp//c.jpg/"
                                  << "/home/u"
                                  << "/tmp/c.jpg";
        QTest::newRow("in the root") << "d.ico"
                                     << "/"
                                     << "/d.ico";
        QTest::newRow("dot is the working folder") << "."
                                                   << "/home/u"
                                                   << "/home/u";
        // Unlike a dot, an empty path stays empty and does not become the working folder.
        QTest::newRow("empty names nothing") << ""
                                             << "/home/u" << QString();
    }
    void absolutePath()
    {
        QFETCH(QString, given);
        QFETCH(QString, workingFolder);
        QFETCH(QString, absolute);
        QCOMPARE(absoluteGivenPath(given, workingFolder), absolute);
    }

    // The built program, with no display at all: these must not reach the window system.
    void builtProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // what standard output starts with
        QTest::addColumn<QString>("err"); // what standard error starts with
        QTest::newRow("--help") << QStringList { "--help" } << 0
                                << "Usage: lumora-viewer [OPTION]... [FILE | FOLDER]\n"
                                << QString();
        QTest::newRow("-h") << QStringList { "-h" } << 0 << "Usage: lumora-viewer" << QString();
        QTest::newRow("--version")
            << QStringList { "--version" } << 0
            << QStringLiteral(
                   "lumora-viewer (Lumora Viewer 99) " LUMORA_VERSION " (Build " LUMORA_BUILD ")\n")
            << QString();
        QTest::newRow("unknown option") << QStringList { "--bogus" } << 2 << QString()
                                        << "lumora-viewer: unrecognized option '--bogus'\n"
                                           "Try 'lumora-viewer --help' for more information.\n";
        QTest::newRow("two names") << QStringList { "a.bmp", "b.bmp" } << 2 << QString()
                                   << "lumora-viewer: only one FILE or FOLDER can be given\n";
    }
    void builtProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);

        QProcess viewer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without the first two the child inherits no display to connect to; without
        // QT_QPA_PLATFORM no inherited platform choice, such as offscreen, can hide an attempt to
        // open one.
        for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(name);
        viewer.setProcessEnvironment(environment);
        viewer.start(LUMORA_BUILD_DIR "/lumora-viewer", arguments);
        // False after ten seconds or when the program could not be started, so a viewer that
        // stayed open would fail here.
        QVERIFY(viewer.waitForFinished(10000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), status);
        const QString output = QString::fromLocal8Bit(viewer.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(viewer.readAllStandardError());
        // An empty expectation demands an empty stream. It needs its own case because every string
        // starts with the empty one. On failure the text received is printed.
        QVERIFY2(out.isEmpty() ? output.isEmpty() : output.startsWith(out), qPrintable(output));
        QVERIFY2(err.isEmpty() ? errors.isEmpty() : errors.startsWith(err), qPrintable(errors));
    }
};

// Sets up a QCoreApplication, not a GUI one, so the test itself needs no display either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
