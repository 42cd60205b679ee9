// SPDX-License-Identifier: GPL-2.0-or-later
// The service registry: services put in place for a while, and put back afterwards.
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/forms/clipboard.h"
#include "app/forms/messages.h"
#include "app/forms/services.h"
#include "app/platform/launcher.h"
#include "app/platform/run_tool.h"
#include "app/platform/wallpaper_setter.h"
#include "tests/support/window_test.h"

namespace {

// Keeps the bitmap in a member, so a test using it leaves the desktop's clipboard alone. A new one
// holds a null QImage, which hasBitmap() reports as no bitmap, so setting a null image empties it
// again.
class MemoryClipboard : public forms::ClipboardService
{
public:
    bool hasBitmap() const override { return !image_.isNull(); }
    QImage bitmap() const override { return image_; }
    void setBitmap(const QImage& image) override { image_ = image; }

private:
    QImage image_;
};

// Joins caption and text into one string per message, so a single comparison with a list checks
// the count, the order and both fields at once.
QStringList texts(const QList<ShownMessage>& shown)
{
    QStringList result;
    for (const ShownMessage& m : shown)
        result << m.caption + ": " + m.text;
    return result;
}

} // namespace

class ServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scopesNestAndPutBack()
    {
        // The address is noted before any scope begins: the comparison at the end then asks for
        // the very same object, not merely one that behaves alike.
        forms::MessageService* const real = &forms::services().messages();
        // Declared outside the block, because the recorders go with their scopes while the lists
        // are read afterwards.
        QList<ShownMessage> outer, inner;
        {
            const forms::ScopedService<forms::MessageService> a(
                std::make_unique<RecordingMessages>(outer));
            {
                const forms::ScopedService<forms::MessageService> b(
                    std::make_unique<RecordingMessages>(inner));
                // Given no caption, so the caption recorded is the default one. The innermost
                // scope receives the message, and the outer list must stay without it.
                forms::MsgBox("first", forms::MsgIcon::None);
            }
            // By now the inner scope has ended, so this one reaches the outer recorder, with the
            // caption given here in place of the default.
            forms::MsgBox("second", forms::MsgIcon::Critical, "Lumora Viewer");
        }
        QCOMPARE(texts(inner), QStringList { "Lumora Viewer 99: first" });
        QCOMPARE(texts(outer), QStringList { "Lumora Viewer: second" });
        QCOMPARE(&forms::services().messages(), real);
    }

    void clipboardReplaced()
    {
        forms::ClipboardService* const real = &forms::services().clipboard();
        {
            const forms::ScopedService<forms::ClipboardService> scope(
                std::make_unique<MemoryClipboard>());
            QVERIFY(&forms::services().clipboard() != real);
            QVERIFY(!forms::services().clipboard().hasBitmap());
            // Sides of different length would show up a swapped width and height. The pixels are
            // left uninitialised, so only the size is compared.
            forms::services().clipboard().setBitmap(QImage(3, 2, QImage::Format_RGB32));
            QCOMPARE(forms::services().clipboard().bitmap().size(), QSize(3, 2));
        }
        QCOMPARE(&forms::services().clipboard(), real);
    }

    void windowTestLeavesNothingInstalled()
    {
        forms::ServiceRegistry& s = forms::services();
        forms::MessageService* const messages = &s.messages();
        forms::ProgramService* const program = &s.program();
        forms::DriveTable* const drives = &s.drives();
        forms::ScreenService* const screen = &s.screen();
        {
            WindowTest t;
            t.setScreen({ 640, 480 });
            t.start();
            // Without this check the comparisons after the block would also pass for a WindowTest
            // that installs nothing.
            QVERIFY(&s.messages() != messages && &s.program() != program);
        }
        QCOMPARE(&s.messages(), messages);
        QCOMPARE(&s.program(), program);
        QCOMPARE(&s.drives(), drives);
        QCOMPARE(&s.screen(), screen);
    }

    void launcherHandsOverOneArgumentAndGoesOn()
    {
        // A stand-in xdg-open first on PATH notes its folder and arguments, and takes its time.
        QTemporaryDir bin;
        const QString log = bin.filePath("log");
        // The notes go to a temporary name and are renamed after the sleep, so the log appears
        // only once it is complete and the wait for it cannot meet half a file. It holds the
        // working folder, the argument count, then one argument per line.
        writeScript(bin.filePath("xdg-open"),
            "#!/bin/sh\npwd > \"" + log + ".tmp\"\nprintf '%s\\n' \"$#\" \"$@\" >> \"" + log
                + ".tmp\"\nsleep 2\nmv \"" + log + ".tmp\" \"" + log + "\"\n");
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
        QElapsedTimer started;
        started.start();
        // The space, the quotes, the semicolon and the $(...) would be split, removed or run if a
        // shell ever read the address; it has to arrive unchanged.
        const QString address = "https://example.org/a b?x=1&y='2';$(true)";
        forms::XdgOpenLauncher().open(address, QCoreApplication::applicationDirPath());
        const qint64 returnedAfter = started.elapsed();
        // Put back before the first check, because a failing check returns from the test at once.
        qputenv("PATH", oldPath);
        // The script sleeps for 2000 ms, so a launcher that waited for it could not be back within
        // 1500.
        QVERIFY2(returnedAfter < 1500, "the launcher waited for xdg-open");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), 10000);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // Run in the program's folder, with the address as its one argument.
        QCOMPARE(
            lines.mid(0, 3), QStringList({ QCoreApplication::applicationDirPath(), "1", address }));
    }

    // External programs are found through the absolute entries of PATH only: a stand-in of
    // the same name in the working folder (the browsed one), reached through a relative or
    // empty entry, never runs. One found through an absolute entry runs in a folder of ours.
    void programsOnlyFromAbsoluteEntries_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("path"); // "ABS" is a folder given by its full path
        QTest::addColumn<bool>("runs");
        for (const char* program : { "xdg-open", "gsettings" }) {
            QTest::addRow("%s: dot entry", program) << program << ".:/nonexistent" << false;
            // An empty entry in PATH traditionally means the working folder, whether it stands
            // before the first colon or, as in the next row, after the last.
            QTest::addRow("%s: empty entry", program) << program << ":/nonexistent" << false;
            QTest::addRow("%s: trailing empty entry", program)
                << program << "/nonexistent:" << false;
            QTest::addRow("%s: relative entry", program) << program << "bin" << false;
            QTest::addRow("%s: absolute entry", program) << program << "ABS" << true;
        }
    }
    void programsOnlyFromAbsoluteEntries()
    {
        QFETCH(QString, program);
        QFETCH(QString, path);
        QFETCH(bool, runs);
        QTemporaryDir dir;
        const QString work = dir.filePath("work");
        const QString mark = dir.filePath("ran");
        QVERIFY(QDir().mkpath(work + "/bin") && QDir().mkpath(dir.filePath("abs")));
        // Every kind of entry in the rows leads to a script that can run. When none runs, the
        // lookup has refused it, not failed to find a file.
        for (const QString& folder : { work, work + "/bin", dir.filePath("abs") })
            writeScript(folder + '/' + program, "#!/bin/sh\npwd > \"" + mark + "\"\n");
        const QString oldCurrent = QDir::currentPath();
        const QByteArray oldPath = qgetenv("PATH");
        QDir::setCurrent(work);
        // Replaces PATH entirely, so that no installed program can answer instead. The script does
        // without it: its interpreter has a full path and pwd is built into the shell.
        qputenv("PATH", QString(path).replace("ABS", dir.filePath("abs")).toLocal8Bit());
        if (program == "xdg-open")
            forms::XdgOpenLauncher().open("picture.bmp", QDir::rootPath());
        else
            QCOMPARE(forms::runTool(program, {}).has_value(), runs);
        qputenv("PATH", oldPath);
        QDir::setCurrent(oldCurrent);
        if (!runs) {
            QTest::qWait(300); // the launcher does not wait for what it starts
            QVERIFY(!QFileInfo::exists(mark));
            return;
        }
        // The shell creates the file empty before pwd writes to it, so the wait is for content,
        // not for existence. A missing file has size 0 too.
        QTRY_VERIFY(QFileInfo(mark).size() > 0);
        QFile file(mark);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // For xdg-open this is the folder handed to open(); for gsettings the test gave none, and
        // runTool chose it.
        QCOMPARE(QString::fromLocal8Bit(file.readAll()).trimmed(), QDir::rootPath());
    }

    // A desktop tool that hangs holds neither the window nor the program: the tools run off
    // the user-interface thread under one deadline of about five seconds, no further tool
    // starts once one has run out of it, and the window goes on repainting meanwhile.
    void hangingWallpaperToolIsLetGo()
    {
        QTemporaryDir bin;
        const QString log = bin.filePath("log");
        // Each start adds a line, so the log counts the starts. With exec the sleep takes the
        // shell's place, and ending the started process ends the sleep as well.
        writeScript(bin.filePath("gsettings"),
            "#!/bin/sh\necho started >> \"" + log + "\"\nexec sleep 60\n");
        const QByteArray oldPath = qgetenv("PATH");
        const QByteArray oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");

        PaintCounter window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer ticks;
        // update() only asks for a repaint, which the event loop delivers later: the count rises
        // during set() only if events are still handled there.
        QObject::connect(&ticks, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
        ticks.start(50);
        const int paintsBefore = window.paints;
        QElapsedTimer took;
        took.start();
        forms::DesktopWallpaper(forms::services().memory())
            .set(bin.filePath("LMR.bmp"), forms::WallpaperLayout::Stretch);
        const qint64 elapsed = took.elapsed();
        qputenv("PATH", oldPath);
        qputenv("XDG_CURRENT_DESKTOP", oldDesktop);

        // Leaves room above the deadline of about five seconds, yet stays far below the 60 the
        // tool would sleep.
        QVERIFY2(elapsed < 8000, qPrintable(QString::number(elapsed)));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("started\n"));
        // Five seconds of ticks 50 ms apart ask for about 100 repaints; ten are enough to tell a
        // live window from a frozen one on a slow machine.
        QVERIFY2(window.paints - paintsBefore >= 10, qPrintable(QString::number(window.paints)));
    }

private:
    class PaintCounter : public QWidget
    {
    public:
        int paints = 0;

    protected:
        // Draws nothing: the number of calls is all the test needs.
        void paintEvent(QPaintEvent*) override { ++paints; }
    };

    static void writeScript(const QString& path, const QString& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        // Adds the execute bit to the permissions the file already has; without it the script
        // could not be started as a program.
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
    }
};

// Widgets and the clipboard need a full application object, which this macro creates before the
// tests run.
QTEST_MAIN(ServicesTest)
#include "tst_services.moc"
