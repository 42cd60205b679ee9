// SPDX-License-Identifier: GPL-2.0-or-later
// The full-screen slideshow on real folders: its start, ticks driven one by one, the fit and
// the labels, the end, the pause with the option window and what that window does.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/Form1.h"
#include "app/forms/dir_list.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/picture_box.h"
#include "app/forms/timer.h"
#include "app/picture/picture_preparer.h"
#include "app/platform/OnTop.h"
#include "app/settings/Registry.h"
#include "slideshow/Form6.h"
#include "slideshow/Form7.h"
#include "tests/support/paint_log.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

QRectF placeOf(const forms::ImageControl* image)
{
    return { image->left(), image->top(), image->width(), image->height() };
}

// Shows the main window and starts the show in it.
Form6& startShow(Form1& w)
{
    w.show();
    w.FullScreen_Click();
    return *w.form6();
}

} // namespace

class FullShowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // On an 800 x 600 screen: a picture that fits stays as it is, a larger one shrinks into
    // the screen keeping its proportions; either way it is centred, and the size label gives
    // the picture's own size.
    void fitsAndCentres_data()
    {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QRectF>("place");
        QTest::addColumn<bool>("stretched");
        QTest::newRow("640 x 480 fits") << QSize(640, 480) << QRectF(80, 60, 640, 480) << false;
        QTest::newRow("1600 x 600 too wide")
            << QSize(1600, 600) << QRectF(0, 150, 800, 300) << true;
        QTest::newRow("400 x 1200 too tall")
            << QSize(400, 1200) << QRectF(300, 0, 200, 600) << true;
    }
    void fitsAndCentres()
    {
        QFETCH(QSize, natural);
        QFETCH(QRectF, place);
        QFETCH(bool, stretched);
        WindowTest t;
        t.writePicture("p.bmp", natural);
        Form1& w = t.start();
        Form6& show = startShow(w);
        QCOMPARE(show.geometry(), QRect(0, 0, 800, 600));
        QVERIFY(!show.Image1->visible()); // nothing before the first tick
        w.Timer2_Timer();
        QCOMPARE(placeOf(show.Image1), place);
        QCOMPARE(show.Image1->stretch(), stretched);
        QVERIFY(show.Image1->visible());
        QCOMPARE(
            show.Label2->text(), QString("%1 X %2").arg(natural.width()).arg(natural.height()));
    }

    // A slide shrunk into the screen is decoded for the size it is drawn at, shrunk once on the
    // worker (never to cover the screen and then again as it is shown), and holds only those
    // pixels. A detailed JPEG, so that any other scaling shows.
    void slideIsDrawnAsDecodedForTheScreen_data()
    {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("wider than the screen") << QSize(1500, 1000) << QSize(800, 533);
        QTest::newRow("taller than the screen") << QSize(700, 1300) << QSize(323, 600);
    }
    void slideIsDrawnAsDecodedForTheScreen()
    {
        QFETCH(QSize, natural);
        QFETCH(QSize, drawn);
        WindowTest t;
        QImage detail(natural, QImage::Format_RGB32);
        for (int y = 0; y < natural.height(); ++y) {
            for (int x = 0; x < natural.width(); ++x)
                detail.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 251, (x ^ y) % 256));
        }
        const QString path = t.work.filePath("p.jpg");
        QVERIFY(detail.save(path, "JPEG", 90));
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        QVERIFY(show.Image1->stretch());
        QCOMPARE(show.Image1->size(), drawn);
        const QImage once = forms::Picture::load(
            path, drawn, { forms::MemoryBudget(), forms::MemoryBudget::For::Show, true })
                                .render(drawn);
        QCOMPARE(show.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32),
            once.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(show.Image1->picture().memoryBytes(), once.sizeInBytes());
    }

    // A file that is no picture shows the error banner, treated as the picture, and the size,
    // path and name of the file itself.
    void sizeLabelOfAFileThatIsNoPicture_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("label");
        QTest::newRow("100 bytes") << 100 << "100bytes";
        QTest::newRow("512 bytes, half down to 0") << 512 << "512bytes";
        QTest::newRow("513 bytes") << 513 << "1KB";
        QTest::newRow("1536 bytes, half up to 2") << 1536 << "2KB";
        QTest::newRow("2560 bytes, half down to 2") << 2560 << "2KB";
        QTest::newRow("3584 bytes") << 3584 << "4KB";
    }
    void sizeLabelOfAFileThatIsNoPicture()
    {
        QFETCH(int, length);
        QFETCH(QString, label);
        WindowTest t;
        const QString path = t.work.filePath("text.bmp");
        writeFile(path, QByteArray(length, 'x'));
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        QCOMPARE(show.Label3->text(), label);
        QVERIFY(show.Image1->picture().sameAs(w.Picture4()));
        QCOMPARE(show.Label2->text(), QString("179 X 36"));
        QCOMPARE(placeOf(show.Image1), QRectF(400 - 89.5, 300 - 18, 179, 36));
        QCOMPARE(show.Label1->text(), path);
        QCOMPARE(show.Label4->text(), QString("text.bmp"));
    }

    void vanishedFileShowsTheErrorBanner()
    {
        WindowTest t;
        const QString path = t.writePicture("gone.bmp", { 40, 30 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        QVERIFY(QFile::remove(path));
        w.Timer2_Timer();
        QVERIFY(show.Image1->picture().sameAs(w.Picture4()));
        QCOMPARE(show.Label3->text(), QString("0KB"));
        QCOMPARE(show.Label1->text(), path);
    }

    // Each slide shows on its tick; the tick after the last ends the show with the finished
    // banner in the main window, the lists re-read.
    void playsToTheEnd_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("empty folder") << QStringList();
        QTest::newRow("one picture") << QStringList { "a.bmp" };
        QTest::newRow("three pictures") << QStringList { "a.bmp", "b.bmp", "c.bmp" };
    }
    void playsToTheEnd()
    {
        QFETCH(QStringList, pictures);
        WindowTest t;
        for (int i = 0; i < pictures.size(); ++i)
            t.writePicture(pictures[i], { 10 + i, 20 });
        t.setSetting("Speed", "700");
        Form1& w = t.start();
        startShow(w);
        // The show's slides are decoded on every core but one while it runs; browsing after
        // it has its own workers back.
        QCOMPARE(w.preparer().workers(), forms::PicturePreparer::showWorkers());
        QVERIFY(w.Timer2->enabled());
        QCOMPARE(w.Timer2->interval(), 700);
        QCOMPARE(w.SlideCount, pictures.size());
        for (int i = 0; i < pictures.size(); ++i) {
            w.Timer2_Timer();
            QVERIFY(w.form6());
            QCOMPARE(w.form6()->Label4->text(), pictures[i]);
            QCOMPARE(w.form6()->Label2->text(), QString("%1 X 20").arg(10 + i));
        }
        w.Timer2_Timer();
        QVERIFY(!w.form6());
        QVERIFY(!w.Timer2->enabled());
        QCOMPARE(w.Timer2->interval(), 0);
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
        QCOMPARE(w.preparer().workers(), forms::PicturePreparer::defaultWorkers());
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
        QCOMPARE(w.File2->count(), pictures.size());
        QVERIFY(t.messages.isEmpty());
    }

    // "1" shows a label; anything else, or nothing, hides it.
    void labelsFollowTheSettings_data()
    {
        QTest::addColumn<QStringList>("settings"); // Locate, FileSize, ImageSize; null: absent
        QTest::addColumn<QList<bool>>("shown"); // Label1, Label3, Label2
        QTest::newRow("absent") << QStringList { {}, {}, {} } << QList { false, false, false };
        QTest::newRow("0, yes and 1")
            << QStringList { "0", "yes", "1" } << QList { false, false, true };
        QTest::newRow("all 1") << QStringList { "1", "1", "1" } << QList { true, true, true };
        QTest::newRow("Locate only")
            << QStringList { "1", "", " 1" } << QList { true, false, false };
    }
    void labelsFollowTheSettings()
    {
        QFETCH(QStringList, settings);
        QFETCH(QList<bool>, shown);
        WindowTest t;
        t.writePicture("a.bmp", { 10, 10 });
        const char* names[] = { "Locate", "FileSize", "ImageSize" };
        for (int i = 0; i < 3; ++i) {
            if (!settings[i].isNull())
                t.setSetting(names[i], settings[i]);
        }
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        QCOMPARE(
            QList({ show.Label1->isVisible(), show.Label3->isVisible(), show.Label2->isVisible() }),
            shown);
        QVERIFY(show.Label4->isHidden());
        // Filled whether shown or not.
        QCOMPARE(show.Label1->text(), t.work.filePath("a.bmp"));
        QVERIFY(!show.Label3->text().isEmpty() && !show.Label2->text().isEmpty());
    }

    // A click on the picture or the background pauses and opens the option window in front;
    // Continue goes on with the next picture and makes the show the window in front.
    void pauseAndContinue()
    {
        WindowTest t;
        for (const char* name : { "a.bmp", "b.bmp", "c.bmp" })
            t.writePicture(name, { 100, 80 });
        t.setSetting("Locate", "1");
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        QVERIFY(!OnTop::isTopmost(&show));

        // The labels and keys other than those that close a window do nothing.
        QTest::mouseClick(show.Label1, Qt::LeftButton);
        QTest::keyClick(&show, Qt::Key_Space);
        QTest::keyClick(&show, Qt::Key_Return);
        QVERIFY(!w.form7());
        QVERIFY(w.Timer2->enabled());

        QTest::mouseClick(show.Image1, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!w.Timer2->enabled());
        Form7* option = w.form7();
        QVERIFY(option && option->isVisible());
        QVERIFY(OnTop::isTopmost(option));
        QCOMPARE(option->windowTitle(), QString("Lumora Viewer - Option"));

        option->Command2->click();
        QVERIFY(!w.form7());
        QVERIFY(w.Timer2->enabled());
        QVERIFY(OnTop::isTopmost(&show));
        QVERIFY(show.isVisible());
        QCOMPARE(show.geometry(), QRect(0, 0, 800, 600));
        w.Timer2_Timer();
        QCOMPARE(show.Label4->text(), QString("b.bmp"));

        // Paused again from the background: the show is no longer in front.
        QTest::mouseClick(show.Picture1, Qt::LeftButton, {}, QPoint(2, 300));
        QVERIFY(!OnTop::isTopmost(&show));
        QVERIFY(w.form7() && OnTop::isTopmost(w.form7()));
    }

    // Esc and the platform's close keys do what a click does: pause, with the option window.
    void closeKeysPause_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
        for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Close))
            QTest::newRow(qPrintable(keys.toString())) << keys;
    }
    void closeKeysPause()
    {
        QFETCH(QKeySequence, keys);
        WindowTest t;
        t.writePicture("a.bmp", { 100, 80 });
        t.writePicture("b.bmp", { 100, 80 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        QTest::keySequence(&show, keys);
        QVERIFY(!w.Timer2->enabled());
        QVERIFY(w.form7() && w.form7()->isVisible());
        QCOMPARE(w.form6(), &show);
        QCOMPARE(show.Label4->text(), QString("a.bmp"));
    }

    // Each access key of the option window belongs to one item: Alt+O is Continue's.
    void optionAccessKeys()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 100, 80 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        show.Image1_Click();
        Form7& option = *w.form7();
        QList<QKeySequence> keys;
        for (const QAction* a : option.menuBar()->actions())
            keys << QKeySequence::mnemonic(a->text());
        for (const QPushButton* b : { option.Command1, option.Command2, option.Command3 })
            keys << QKeySequence::mnemonic(b->text());
        QCOMPARE(QSet<QKeySequence>(keys.begin(), keys.end()).size(), keys.size());
        QApplication::setActiveWindow(&option);
        QVERIFY(QTest::qWaitForWindowActive(&option));
        QTest::keySequence(&option, QKeySequence("Alt+O"));
        QTRY_VERIFY(!w.form7());
        QVERIFY(w.Timer2->enabled());
    }

    // Closed with its close box, the option window leaves the show paused; a click opens it
    // again. Cancel ends the show without re-reading the folder's place.
    void closeBoxThenCancel()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 100, 80 });
        t.writePicture("b.bmp", { 100, 80 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        w.Label3->setText("kept");
        w.Label13->setText("earlier slide");
        show.Image1_Click();
        w.form7()->close();
        QVERIFY(!w.form7());
        QVERIFY(!w.Timer2->enabled());
        QVERIFY(w.form6() && !OnTop::isTopmost(w.form6()));
        show.Picture1_Click();
        QVERIFY(w.form7() && w.form7()->isVisible());

        w.form7()->Command1->click();
        QVERIFY(!w.form7() && !w.form6());
        QVERIFY(!w.Timer2->enabled());
        QCOMPARE(w.Timer2->interval(), 0);
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
        QCOMPARE(
            w.Label7->text() + w.Label8->text() + w.Label9->text() + w.Label13->text(), QString());
        QCOMPARE(w.Label3->text(), QString("kept"));
    }

    // Closed by the window manager rather than by the show, the window ends the show.
    void closedFromOutside()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 10, 10 });
        t.writePicture("b.bmp", { 10, 10 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        show.Image1_Click();
        show.close();
        QVERIFY(!w.form6() && !w.form7());
        QVERIFY(!w.Timer2->enabled());
        QCOMPARE(w.Timer2->interval(), 0);
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
    }

    void exitEndsTheProgram()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 10, 10 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        show.Image1_Click();
        w.form7()->Command3->click();
        QCOMPARE(t.ends, 1);
    }

    // A speed picked while paused applies from Continue on and is not saved.
    void speedFromTheOptionWindow()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 10, 10 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        show.Image1_Click();
        w.form7()->slow1->trigger();
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("The Speed of Slide Show is Slow Now"));
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::None);
        QCOMPARE(w.Label11->text(), QString("3500"));
        QCOMPARE(w.Timer2->interval(), 3500);
        QVERIFY(!w.Timer2->enabled());
        QVERIFY(w.form7()); // stays open
        w.form7()->Command2->click();
        QVERIFY(w.Timer2->enabled());
        QCOMPARE(w.Timer2->interval(), 3500);
        QCOMPARE(
            Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, "Speed"),
            QString());
    }

    // F2 while the show runs starts it again from the first entry with the lists re-read;
    // the picture on screen stays until the next tick.
    void f2RestartsTheShow()
    {
        WindowTest t;
        t.writePicture("b.bmp", { 20, 20 });
        t.writePicture("c.bmp", { 30, 30 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        w.Timer2_Timer();
        QCOMPARE(show.Label4->text(), QString("c.bmp"));
        t.writePicture("a.bmp", { 10, 10 });
        w.FullScreen_Click();
        QCOMPARE(w.form6(), &show);
        QCOMPARE(w.SlidePos, 1);
        QCOMPARE(w.SlideCount, 3);
        QCOMPARE(show.Label4->text(), QString("c.bmp"));
        w.Timer2_Timer();
        QCOMPARE(show.Label4->text(), QString("a.bmp"));
    }

    // A folder change while the show runs clears the marks: nothing new is shown, and the
    // show ends once its count has run out.
    void folderChangeRunsTheShowOut()
    {
        WindowTest t;
        for (const char* name : { "a.bmp", "b.bmp", "c.bmp" })
            t.writePicture(name, { 10, 10 });
        const QString other = t.work.filePath("other");
        QVERIFY(QDir().mkpath(other));
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2_Timer();
        w.Dir1->setPath(other);
        w.Timer2_Timer();
        w.Timer2_Timer();
        QCOMPARE(show.Label4->text(), QString("a.bmp"));
        QVERIFY(w.form6());
        w.Timer2_Timer();
        QVERIFY(!w.form6());
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
    }

    // So also through the timer's ticks, each of which waits for the slide before it to be
    // drawn: the ticks that show nothing new wait for no drawing.
    void folderChangeRunsTheTimedShowOut()
    {
        WindowTest t;
        for (const char* name : { "a.bmp", "b.bmp", "c.bmp" })
            t.writePicture(name, { 10, 10 });
        const QString other = t.work.filePath("other");
        QVERIFY(QDir().mkpath(other));
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2->onTimer();
        QTRY_COMPARE(show.Label4->text(), QString("a.bmp"));
        QTest::qWait(50); // drawn
        w.Dir1->setPath(other);
        for (int tick = 0; tick < 10 && w.form6(); ++tick) {
            w.Timer2->onTimer();
            QTest::qWait(20);
        }
        QVERIFY(!w.form6());
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
    }

    // A slide prepared ahead is shown only while its file is unchanged.
    void replacedSlideShowsWhatTheFileHoldsNow()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        t.writePicture("b.bmp", { 30, 40 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        QTest::qWait(200); // both prepared meanwhile
        t.writePicture("b.tmp", { 50, 60 }, "BMP");
        QVERIFY(QFile::remove(t.work.filePath("b.bmp")));
        QVERIFY(QFile::rename(t.work.filePath("b.tmp"), t.work.filePath("b.bmp")));
        w.Timer2_Timer();
        w.Timer2_Timer();
        QCOMPARE(show.Label2->text(), QString("50 X 60"));
    }

    // A tick whose slide is still being decoded waits for it without holding the window up,
    // and shows it once it is ready, unless the show was paused meanwhile.
    void tickWaitsForItsSlide_data()
    {
        QTest::addColumn<bool>("pause");
        QTest::newRow("running") << false;
        QTest::newRow("paused while waiting") << true;
    }
    void tickWaitsForItsSlide()
    {
        QFETCH(bool, pause);
        WindowTest t;
        t.writePicture("big.bmp", { 3000, 3000 });
        Form1& w = t.start();
        Form6& show = startShow(w); // starts decoding the first slide
        w.Timer2->onTimer(); // as the timer's tick
        QCOMPARE(show.Label4->text(), QString());
        if (pause)
            show.Image1_Click();
        QTest::qWait(pause ? 1000 : 0);
        QTRY_COMPARE(show.Label4->text(), QString(pause ? "" : "big.bmp"));
        QCOMPARE(w.SlidePos, pause ? 1 : 2);
    }

    // A show started again (F2) while its tick waits for a slide: the tick of the show that
    // was replaced does nothing when the slide is ready, so the new show's first tick shows
    // the first slide, and no slide is skipped.
    void restartedShowIgnoresTheWaitingTick()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 3000, 3000 });
        t.writePicture("b.bmp", { 20, 20 });
        Form1& w = t.start();
        Form6& show = startShow(w);
        w.Timer2->onTimer(); // waits for a.bmp
        QCOMPARE(show.Label4->text(), QString());
        w.FullScreen_Click();
        QCOMPARE(w.SlidePos, 1);
        w.Timer2->onTimer(); // the new show's tick, waiting for a.bmp too
        QTRY_COMPARE(show.Label4->text(), QString("a.bmp"));
        QTest::qWait(200);
        QCOMPARE(show.Label4->text(), QString("a.bmp"));
        QCOMPARE(w.SlidePos, 2);
    }

    // A slide too thin to cover a pixel of the screen (2000 x 1 fitted into 800 pixels is 0.4
    // high) has nothing to draw: it counts as drawn, and the show goes on to its end.
    void thinSlidesPlayToTheEnd()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 2000, 1 });
        t.writePicture("b.bmp", { 1000, 1 });
        t.writePicture("c.bmp", { 20, 10 });
        t.setSetting("Speed", "1");
        Form1& w = t.start();
        startShow(w);
        QTRY_VERIFY(!w.form6());
        QVERIFY(!w.Timer2->enabled());
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));
    }

    // At the optimised speed the real timer plays every slide, each drawn before the next,
    // to the finished banner; a click pauses at once.
    void optimisedShowDrawsEverySlide()
    {
        WindowTest t;
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            names << QString("p%1.bmp").arg(i);
            t.writePicture(names.last(), { 1500 + i, 1000 });
        }
        t.setSetting("Speed", "1");
        Form1& w = t.start();
        // Which slide each paint of the picture drew; a click as the second one is drawn.
        QStringList drawn;
        bool pauseOnSecond = false;
        PaintLog log;
        QPointer<Form6> show;
        log.onPaint = [&] {
            const QString slide = show->Label4->text();
            if (!show->Image1->visible() || (!drawn.isEmpty() && drawn.last() == slide))
                return;
            drawn << slide;
            if (pauseOnSecond && slide == names[1])
                show->Image1_Click();
        };
        show = &startShow(w);
        show->Image1->installEventFilter(&log);
        QTRY_VERIFY(!show);
        QCOMPARE(drawn, names);
        QVERIFY(w.Image1->picture().sameAs(w.Picture3()));

        drawn.clear();
        pauseOnSecond = true;
        show = &startShow(w);
        show->Image1->installEventFilter(&log);
        QTRY_VERIFY(w.form7());
        QTest::qWait(100);
        QCOMPARE(drawn, names.mid(0, 2));
        QVERIFY(show && !w.Timer2->enabled());
    }
};

QTEST_MAIN(FullShowTest)
#include "tst_fullshow.moc"
