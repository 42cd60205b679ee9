// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up of the main window on a real hive file and real folders, its trap, and its menu
// bar.
#include <QAction>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QtEndian>
#include <optional>
#include <unistd.h>

#include "app/Form1.h"
#include "app/banners.h"
#include "app/forms/dir_list.h"
#include "app/forms/drop_down.h"
#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/picture_box.h"
#include "app/program_icon.h"
#include "app/startup_trap.h"
#include "tests/support/permissions.h"
#include "tests/support/window_test.h"

namespace {

// The banners' lettering as it was drawn for the stored bitmaps: DejaVu Sans Bold in light
// blue on black, at the largest pixel size at which the text fits its box with a small margin.
QImage drawnBanner(QSize size, const QString& text)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The margins are 4 pixels left and right and 2 above and below, so a 179 by 36 banner leaves
    // the text a box of 171 by 32 and the search for a size starts at 32.
    const QRect box = image.rect().adjusted(4, 2, -4, -2);
    int px = box.height();
    // Counting down from the box height makes the first size that fits the largest one. Size 7 is
    // taken even if the text is still too wide, which ends the search; this needs a box at least 7
    // high, and the lowest banner drawn here, at 25, starts from 21.
    for (;; --px) {
        font.setPixelSize(px);
        const QRect needed = QFontMetrics(font).boundingRect(text);
        if (px == 7 || (needed.width() <= box.width() && needed.height() <= box.height()))
            break;
    }
    painter.setFont(font);
    painter.setPen(QColor(102, 204, 255));
    // The text is centred in the whole image; the smaller box only limits the font size.
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

// Lists one level of a menu in order. A separator becomes "-", a submenu appears as its own
// caption without its contents, and hidden entries are kept, so a whole menu can be compared with
// one list.
QStringList captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Every command of a menu bar and its submenus, in order; submenus and separators left out.
QList<QAction*> commands(const QList<QAction*>& actions)
{
    QList<QAction*> out;
    for (QAction* a : actions) {
        // The submenu test comes first, so an entry that opens a submenu is replaced by the
        // commands inside it. Hidden commands stay in the result.
        if (a->menu())
            out << commands(a->menu()->actions());
        else if (!a->isSeparator())
            out << a;
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each window test builds its own WindowTest and puts settings, files and the working
// folder in place before start(), because the start-up itself is what reads them.
class StartupTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondCopyIsRefused()
    {
        WindowTest t;
        // The window is still handed back after the refusal, so the test can look at what start-up
        // left untouched.
        Form1& w = t.start(/*previousInstance=*/true);
        QCOMPARE(t.ends, 1);
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("The program is already running!"));
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer 99"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::None);
        // Nothing else ran: the caption is still the design-time one.
        QCOMPARE(w.windowTitle(), QString("Lumora Viewer "));
    }

    void withoutDefaultFolder()
    {
        WindowTest t;
        // The picture has to be in the working folder before the start for the file list to count
        // it.
        t.writePicture("a.bmp", { 10, 10 });
        Form1& w = t.start();
        QCOMPARE(t.ends, 0);
        QVERIFY(t.messages.isEmpty());
        // No default folder is stored in this test, so the jump command has nowhere to go and
        // stays disabled.
        QVERIFY(!w.goto1->isEnabled());
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
        QCOMPARE(w.Dir1->path(), t.work.path());
        QCOMPARE(w.File1->path(), t.work.path());
        QCOMPARE(w.File1->count(), 1);
        QCOMPARE(w.Combo1->text(), QString("ALL Readable Format"));
        QCOMPARE(w.Label11->text(), QString("1500"));
        // Only "Auto-Fit Size" is checked, and the pane shows the select banner.
        QVERIFY(w.auto1->isChecked());
        QVERIFY(!w.St1->isChecked());
        QVERIFY(!w.Act1->isChecked());
        QVERIFY(!w.Label9->isHidden());
        QVERIFY(w.Label10->isHidden());
        // This is the size of the select banner. The picture in the folder is 10 by 10, so the
        // size also shows that a listed file is not opened by itself.
        QCOMPARE(w.Image1->picture().size(), QSize(179, 36));
        QCOMPARE(w.Label3->text(), QString());
        QVERIFY(w.HScroll1->isHidden() && w.VScroll1->isHidden());
    }

    void defaultFolder_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("stored folder exists") << true;
        QTest::newRow("stored folder is gone") << false;
    }
    void defaultFolder()
    {
        QFETCH(bool, exists);
        WindowTest t;
        const QString folder = t.work.filePath("default");
        if (exists)
            QDir().mkpath(folder);
        // The setting is written in both rows; only the folder behind it differs. A stored folder
        // that is gone leads silently to the working folder.
        t.setSetting("AutoJump", folder);
        Form1& w = t.start();
        QVERIFY(t.messages.isEmpty());
        // The jump command depends on a folder being stored, not on that folder existing, so both
        // rows expect it enabled.
        QVERIFY(w.goto1->isEnabled());
        QCOMPARE(w.Dir1->path(), exists ? folder : t.work.path());
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + w.Dir1->path());
    }

    void workingFolderThatCannotBeListed_data()
    {
        QTest::addColumn<bool>("byPermission"); // else the folder is removed
        QTest::addColumn<bool>("defaultFolder"); // a stored default folder that is gone
        QTest::addColumn<bool>("homeGone");
        QTest::newRow("removed") << false << false << false;
        QTest::newRow("removed, default folder gone") << false << true << false;
        QTest::newRow("removed, and the home folder too") << false << false << true;
        QTest::newRow("unreadable") << true << false << false;
    }
    void workingFolderThatCannotBeListed()
    {
        // As after "mkdir x; cd x; rmdir ../x": the window opens at the home folder, or at
        // the root when that is gone as well.
        QFETCH(bool, byPermission);
        QFETCH(bool, defaultFolder);
        QFETCH(bool, homeGone);
        // The hold lives in an optional so that only the permission row takes it, yet it lasts to
        // the end of the test. Being declared before the window's support object, it is also
        // released after it.
        std::optional<ModeBitsHold> hold; // even root cannot list the unreadable folder
        if (byPermission)
            hold.emplace();
        WindowTest t;
        const QString folder = t.work.filePath("x");
        QVERIFY(QDir().mkdir(folder));
        // The process must enter the folder before it is removed or closed to reading; afterwards
        // it stands in a folder that start-up cannot list.
        QVERIFY(QDir::setCurrent(folder));
        // Without the read bit the folder can still be entered, but its entries cannot be listed.
        if (byPermission)
            QVERIFY(QFile::setPermissions(folder, QFile::ExeOwner | QFile::WriteOwner));
        else
            QVERIFY(QDir().rmdir(folder));
        // Nothing creates this folder, so the jump to the default folder fails as well and
        // start-up has two bad folders to get past.
        if (defaultFolder)
            t.setSetting("AutoJump", t.work.filePath("gone"));
        const QString home = homeGone ? QStringLiteral("/") : t.home.path();
        if (homeGone)
            QVERIFY(QDir(t.home.path()).removeRecursively());
        else
            QVERIFY(QFile::rename(t.writePicture("a.bmp", { 10, 10 }), home + "/a.bmp"));

        Form1& w = t.start();
        QCOMPARE(t.ends, 0);
        QVERIFY(t.messages.isEmpty());
        QCOMPARE(w.Dir1->path(), home);
        QCOMPARE(w.File1->path(), home);
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + home);
        // The process itself must have moved too, not just the folder and file lists, or relative
        // paths would still resolve against the lost folder.
        QCOMPARE(QDir::currentPath(), home);
        // What the root folder holds depends on the machine, so the count is checked for the home
        // folder only.
        if (!homeGone)
            QCOMPARE(w.File1->count(), 1);
        QCOMPARE(w.goto1->isEnabled(), defaultFolder);
    }

    void startupTrapTakesOneFailure_data()
    {
        // Which calls fail: "J" the jump, "1", "2", "3" the runs of the later steps.
        QTest::addColumn<QString>("failing");
        // The trap covers a single failure. With "1" the first run fails, is covered, and the
        // steps run again: two runs, nothing reported. With "J1" the jump has already used the
        // cover, so the failing first run is reported after one run. With "12" the repeat fails
        // uncovered: two runs and a report.
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("reported");
        QTest::newRow("nothing fails") << "" << 1 << false;
        QTest::newRow("the jump fails") << "J" << 1 << false;
        QTest::newRow("the first run fails") << "1" << 2 << false;
        QTest::newRow("the jump, then the run") << "J1" << 1 << true;
        QTest::newRow("both runs") << "12" << 2 << true;
        QTest::newRow("everything") << "J123" << 1 << true;
    }
    void startupTrapTakesOneFailure()
    {
        QFETCH(QString, failing);
        QFETCH(int, runs);
        QFETCH(bool, reported);
        int ran = 0;
        // An empty list of failing calls contains no character, so in the first row nothing
        // throws.
        const auto failIf = [&](QChar call) {
            if (failing.contains(call))
                throw forms::Error("Path not found");
        };
        // The counter goes up before the check, so a run that throws is counted too. The first run
        // gives '0' + 1, the character "1", which is looked up in the row's text.
        const auto uncovered
            = runStartupTrap([&] { failIf('J'); }, [&] { failIf(QChar('0' + ++ran)); });
        QCOMPARE(ran, runs);
        // The returned optional holds a value exactly when a failure got past the trap.
        QCOMPARE(uncovered.has_value(), reported);
    }

    void speedSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("interval");
        // A null string stands for a setting that is not written at all, and the interval then
        // falls back to 1500.
        QTest::newRow("absent") << QString() << "1500";
        QTest::newRow("700") << "700"
                             << "700";
        QTest::newRow("optimised") << "1"
                                   << "1";
    }
    void speedSetting()
    {
        QFETCH(QString, stored);
        QFETCH(QString, interval);
        WindowTest t;
        // The test is for null and not for empty, so a row could still store an empty text.
        if (!stored.isNull())
            t.setSetting("Speed", stored);
        QCOMPARE(t.start().Label11->text(), interval);
    }

    void trayIconSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("toTray");
        // Only the exact text "1" turns the setting on. The other rows hold values that a
        // trimming, numeric or boolean reading would also accept.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("1 and a blank") << "1 " << false;
        QTest::newRow("01") << "01" << false;
        QTest::newRow("true") << "true" << false;
    }
    void trayIconSetting()
    {
        QFETCH(QString, stored);
        QFETCH(bool, toTray);
        WindowTest t;
        t.setSetting("TrayIcon", stored);
        Form1& w = t.start();
        w.show();
        // A window that is hidden and one that is minimised both count as gone to the tray. The
        // check follows show(), since an unshown window would be invisible whatever the setting.
        QCOMPARE(w.isVisible() && !w.isMinimized(), !toTray);
    }

    void menuBar()
    {
        WindowTest t;
        Form1& w = t.start();
        QStringList top;
        // Hidden entries are listed with a mark instead of being left out, so their order and
        // their being hidden at start are both checked.
        for (const QAction* a : w.menuBar()->actions())
            top << a->text() + (a->isVisible() ? "" : " (hidden)");
        QCOMPARE(top,
            QStringList({ "&File", "&View", "&Option", "&Help", "&Pause (hidden)",
                "&Resume (hidden)", "Cop&y -> PicFolder (hidden)", "&Speed.. (hidden)",
                "SysTr&ay... (hidden)", "&Cancel (hidden)" }));
        QCOMPARE(captions(w.filemenu),
            QStringList({ "Copy Pic To ...", "Copy File To  ...", "Paste To View...", "-",
                "Edit Image...", "Delete File...", "-", "Exit" }));
        // Captions are compared character by character, including the trailing blanks and the
        // dots.
        QCOMPARE(captions(w.copy1),
            QStringList({ "Select Folder...", "-", "Temp ", "HomePage ", "For Work", "Personal ",
                "Future Use " }));
        QCOMPARE(captions(w.optionmenu),
            QStringList({ "Full Screen View...", "-", "Stretched Size", "Auto-Fit Size",
                "Actual Size", "-", "Full Screen SlideShow...", "Win Mode SlideShow...", "-",
                "Set As Wallpaper..." }));
        QCOMPARE(captions(w.FolderOp),
            QStringList({ "Refresh Folder...", "Open Folder in Windows...",
                "Jump to \"Default Folder\"" }));
        QCOMPARE(captions(w.option2),
            QStringList({ "Creat/View PicFolder...", "Selected Folder...", "-",
                "Minimize to SysTray...", "Properties..." }));
        QCOMPARE(captions(w.help1), QStringList({ "About...", "-", "LMR On the Web..." }));
        QCOMPARE(w.fullscreen1->shortcut(), QKeySequence("Ctrl+F"));
        QCOMPARE(w.fullscreen->shortcut(), QKeySequence("F2"));
        QCOMPARE(w.goto1->shortcut(), QKeySequence("Ctrl+J"));
    }

    // The desktop's keys reach their commands beside the menu's own, and no key of the
    // window is given to two commands.
    void desktopKeys_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("command");
        QTest::newRow("Delete") << QKeySequence(Qt::Key_Delete) << "Delete File...";
        QTest::newRow("Ctrl+D") << QKeySequence("Ctrl+D") << "Delete File...";
        QTest::newRow("F5") << QKeySequence(Qt::Key_F5) << "Refresh Folder...";
        QTest::newRow("Ctrl+R") << QKeySequence("Ctrl+R") << "Refresh Folder...";
        QTest::newRow("F11") << QKeySequence(Qt::Key_F11) << "Full Screen View...";
        QTest::newRow("Ctrl+F") << QKeySequence("Ctrl+F") << "Full Screen View...";
        QTest::newRow("Ctrl+Q") << QKeySequence("Ctrl+Q") << "Exit";
    }
    void desktopKeys()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, command);
        WindowTest t;
        Form1& w = t.start();
        w.show();
        // Shortcuts are delivered to the active window only, so the key press has to wait until
        // activation has happened.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QList<QKeySequence> all;
        QStringList triggered;
        for (QAction* a : commands(w.menuBar()->actions())) {
            // An action can carry several shortcuts; taking all of them brings the added desktop
            // keys into the duplicate check along with the menu's own.
            all << a->shortcuts();
            // The window's own handlers are taken off first, so that pressing the keys does not
            // delete a file or end the program. The recorder connected next only notes the
            // caption.
            QObject::disconnect(a, &QAction::triggered, &w, nullptr);
            connect(a, &QAction::triggered, this, [&triggered, a] { triggered << a->text(); });
        }
        // A set drops repeats, so the sizes agree only if no key occurs twice. Qt triggers neither
        // action when two enabled ones share a shortcut in the same context.
        QCOMPARE(QSet<QKeySequence>(all.begin(), all.end()).size(), all.size());
        QTest::keySequence(&w, keys);
        // Comparing with a list of one fails when nothing was triggered, when the wrong command
        // was, and when more than one was.
        QCOMPARE(triggered, QStringList { command });
    }

    // An enabled command always runs a handler; a command without one is disabled.
    void enabledCommandsAreWired()
    {
        WindowTest t;
        t.setSetting("AutoJump", t.work.path()); // so that the jump command stays enabled
        Form1& w = t.start();
        QStringList enabled;
        for (QAction* a : commands(w.menuBar()->actions())) {
            // A hidden item reads as disabled; shown, it tells what it was set to.
            a->setVisible(true);
            // Whether the window listens to the trigger (the menu itself always does); the
            // test takes the connection down to find out.
            const bool wired = QObject::disconnect(a, &QAction::triggered, &w, nullptr);
            // A hidden command counts as disabled; it is enabled when shown if it is wired.
            const bool hidden = !a->isVisible();
            a->setVisible(true);
            // The equality works both ways: an enabled command without a handler fails, and so
            // does a disabled one that has a handler. The caption names the culprit.
            QVERIFY2(a->isEnabled() == wired, qPrintable(a->text()));
            if (a->isEnabled())
                enabled << a->text();
            a->setVisible(!hidden);
        }
        // These three make sure the loop met real commands, one from a menu, one that depends on a
        // setting and one that starts hidden in the bar itself.
        QVERIFY(enabled.contains("Exit"));
        QVERIFY(enabled.contains("Jump to \"Default Folder\""));
        QVERIFY(enabled.contains("&Pause"));
    }

    void bannersAtTheirSizes()
    {
        WindowTest t;
        Form1& w = t.start();
        QCOMPARE(w.Picture1().size(), QSize(199, 25));
        QCOMPARE(w.Picture2.size(), QSize(179, 36));
        QCOMPARE(w.Picture3().size(), QSize(179, 36));
        QCOMPARE(w.Picture4().size(), QSize(179, 36));
        // Light blue lettering on black.
        const QImage select = w.Picture2.full();
        // The corner lies outside the lettering, so it shows the plain background.
        QCOMPARE(select.pixelColor(0, 0), QColor(Qt::black));
        bool lettering = false;
        // The scan runs along the middle row and stops at the first strongly blue pixel. The
        // lettering colour has blue at 255 and the background at 0, so a value over 200 can only
        // come from a stroke.
        for (int x = 0; x < select.width() && !lettering; ++x)
            lettering = select.pixelColor(x, select.height() / 2).blue() > 200;
        QVERIFY(lettering);
    }

    // The stored bitmaps are the lettering drawn with the font the install script adds
    // (LUMORA_WRITE_BANNERS=DIR writes the drawn ones there, to store them again: 8-bit
    // bitmaps, each banner having fewer than 256 colours).
    void bannersAreTheirLettering_data()
    {
        QTest::addColumn<int>("banner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("wait") << int(Banner::Wait) << QSize(199, 25) << "Please Wait..."
                              << "wait.bmp";
        QTest::newRow("select") << int(Banner::Select) << QSize(179, 36) << "Please Select A File"
                                << "select.bmp";
        QTest::newRow("finished") << int(Banner::Finished) << QSize(179, 36) << "Process Finished!"
                                  << "finished.bmp";
        QTest::newRow("error") << int(Banner::Error) << QSize(179, 36) << "Error Occur!"
                               << "error.bmp";
        QTest::newRow("product name")
            << int(Banner::ProductName) << QSize(144, 30) << "Lumora Viewer 99"
            << "product-name.bmp";
    }
    void bannersAreTheirLettering()
    {
        QFETCH(int, banner);
        QFETCH(QSize, size);
        QFETCH(QString, text);
        QFETCH(QString, file);
        const QImage stored = bannerImage(static_cast<Banner>(banner));
        QCOMPARE(stored.size(), size);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        const QImage drawn = drawnBanner(size, text);
        // The directory has to exist already, since saving does not create it; a failed save fails
        // the test.
        if (const QString dir = qEnvironmentVariable("LUMORA_WRITE_BANNERS"); !dir.isEmpty())
            QVERIFY(drawn.convertToFormat(QImage::Format_Indexed8).save(dir + '/' + file, "BMP"));
        // QFont holds only what was asked for, while QFontInfo tells which font was really
        // matched. With a substitute font the drawing would differ from the stored bitmap for no
        // fault of the bitmap, so the comparison is skipped.
        if (QFontInfo(font).family() != "DejaVu Sans" || !QFontInfo(font).bold())
            QSKIP("DejaVu Sans Bold is not installed");
        // Images of different formats never compare equal, so the stored one is brought to the
        // format of the drawing first.
        QCOMPARE(stored.convertToFormat(QImage::Format_RGB32), drawn);
    }

    // The program's icon is the SVG's drawing at every size: stored at the sizes a window's
    // icon is set at, drawn from the SVG at others (LUMORA_WRITE_ICON_PIXELS=DIR writes the
    // drawings there, to store them again).
    void programIconIsTheSvg_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("stored");
        // The rows come from the list of stored sizes itself, so a size added there is tested
        // without a change here. The two fixed rows must stay outside that list, because they
        // expect no stored image.
        for (const int side : programIconStoredSizes())
            QTest::addRow("%d stored", side) << side << true;
        QTest::newRow("22 drawn") << 22 << false;
        QTest::newRow("48 drawn") << 48 << false;
    }
    void programIconIsTheSvg()
    {
        QFETCH(int, side);
        QFETCH(bool, stored);
        const QIcon svg = svgProgramIcon();
        // Without the engine the SVG gives an empty pixmap, and there is nothing to compare with.
        if (svg.pixmap(side).isNull())
            QSKIP("Qt's SVG icon engine is not installed");
        const QImage drawn = svg.pixmap(side).toImage();
        const QString dir = qEnvironmentVariable("LUMORA_WRITE_ICON_PIXELS");
        if (stored && !dir.isEmpty()) {
            QFile file(QStringLiteral("%1/lumora-viewer-%2.argb32").arg(dir).arg(side));
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int y = 0; y < side; ++y) {
                // The file has no header: just the rows from top to bottom, four bytes to a pixel,
                // so a side of 32 makes 4096 bytes.
                QByteArray row(qsizetype(side) * 4, '\0');
                // Writing each pixel as a little-endian 32-bit value gives the same file on any
                // machine, whatever its own byte order.
                qToLittleEndian<quint32>(drawn.constScanLine(y), side, row.data());
                file.write(row);
            }
        }
        // A null image is how the lookup says that a size is not stored.
        QCOMPARE(storedProgramIcon(side).isNull(), !stored);
        if (stored)
            QCOMPARE(storedProgramIcon(side), drawn);
        // This holds for stored and drawn sizes alike, so a user of the icon cannot tell which of
        // the two ways a size came from.
        QCOMPARE(programIcon().pixmap(side).toImage(), drawn);
        // The greyed form is checked too, as Qt derives it from the normal pixmap and it must come
        // out the same from either source.
        QCOMPARE(programIcon().pixmap(side, QIcon::Disabled).toImage(),
            svg.pixmap(side, QIcon::Disabled).toImage());
    }

    void layoutIsFixed()
    {
        WindowTest t;
        Form1& w = t.start();
        w.show();
        QCOMPARE(w.Picture5->geometry(), QRect(160, 0, 457, 393));
        // The inner area is 4 pixels smaller than the outer one each way: 457 - 4 = 453 and 393 -
        // 4 = 389.
        QCOMPARE(QSize(w.Picture5->innerWidth(), w.Picture5->innerHeight()), QSize(453, 389));
        QCOMPARE(w.File1->geometry(), QRect(0, 200, 161, 136));
        QCOMPARE(w.centralWidget()->size(), QSize(632, 409));
        const QRect before = w.File1->geometry();
        // The new size is smaller than the 632 by 409 content, so a layout that followed the
        // window would have to move or shrink the list.
        w.resize(300, 200);
        QCOMPARE(w.File1->geometry(), before);
    }
};

// The macro supplies main() with the application object the widgets need. The moc output is
// included below because a class with Q_OBJECT that is defined in a source file needs its
// meta-object code in the same unit.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
