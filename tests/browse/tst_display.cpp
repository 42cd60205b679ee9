// SPDX-License-Identifier: GPL-2.0-or-later
// Showing pictures in the pane: the click, the information frame, the failure path, the
// view modes, scrolling and the full-screen view, on real picture files.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <utility>

#include "app/Form1.h"
#include "app/forms/conversions.h"
#include "app/forms/drop_down.h"
#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/native_name.h"
#include "app/forms/picture_box.h"
#include "app/info_text.h"
#include "browse/Form8.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test.h"

namespace {

// Clicks the entry with the mouse, as a person would.
void clickEntry(forms::FileListBox* list, const QString& name)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->entry(row) == name) {
            const QRect where = list->visualRect(list->model()->index(row, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where.center());
            return;
        }
    }
    QFAIL(qPrintable("no entry " + name));
}

QSizeF imageSize(const forms::ImageControl* image)
{
    return { image->width(), image->height() };
}

// The yellow quarter of the pictures the tests write, give or take what JPEG makes of it.
bool isYellow(const QColor& colour)
{
    return colour.red() > 220 && colour.green() > 220 && colour.blue() < 40;
}

// The headers of a 24-bit bitmap of the given size, without its pixels.
QByteArray bitmapHeader(qint32 width, qint32 height)
{
    QByteArray bytes(54, '\0');
    const auto put = [&bytes](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 54, 4); // file size, as small as it is
    put(10, 54, 4); // pixels start
    put(14, 40, 4); // info header size
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2); // planes
    put(28, 24, 2); // bits a pixel
    return bytes;
}

int checkedModes(const Form1& w)
{
    return int(w.St1->isChecked()) + int(w.auto1->isChecked()) + int(w.Act1->isChecked());
}

} // namespace

class DisplayTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clickShowsPictureAndInformation()
    {
        WindowTest t;
        const QString path = t.writePicture("photo.jpg", { 640, 480 }, "JPEG");
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "photo.jpg");
        QVERIFY(t.messages.isEmpty());
        QCOMPARE(w.Label7->text(), sizeText(qint32(QFileInfo(path).size())));
        QCOMPARE(w.Label9->text(), QString("640 X 480"));
        QCOMPARE(w.Label8->text(), forms::dateToText(QFileInfo(path).lastModified()));
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + path);
        QCOMPARE(w.Label3->text(), path);
        QCOMPARE(imageSize(w.Image1), QSizeF(449, 336.75));
        QVERIFY(w.Image1->stretch() && w.Image1->visible());
    }

    void arrowKeysStepThroughPictures()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        t.writePicture("b.bmp", { 30, 40 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "a.bmp");
        QCOMPARE(w.Label9->text(), QString("20 X 10"));
        w.File1->setFocus();
        QTest::keyClick(w.File1, Qt::Key_Down);
        QTRY_COMPARE(w.Label9->text(), QString("30 X 40"));
        QTest::keyClick(w.File1, Qt::Key_Home);
        QTRY_COMPARE(w.Label9->text(), QString("20 X 10"));
    }

    // Presses that arrive before their click has run fold into one click, on the entry
    // reached last: the list never lags behind the keys.
    void waitingKeyPressesFoldIntoOneClick()
    {
        WindowTest t;
        for (const char* name : { "a.bmp", "b.bmp", "c.bmp", "d.bmp" })
            t.writePicture(name, { 20, 10 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "a.bmp");
        int clicks = 0;
        const auto click = w.File1->onClick;
        w.File1->onClick = [&] {
            ++clicks;
            click();
        };
        w.File1->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.File1, Qt::Key_Down);
        QCOMPARE(clicks, 0);
        QTRY_COMPARE(w.Label3->text(), t.work.filePath("d.bmp"));
        QCOMPARE(clicks, 1);
        QCOMPARE(w.File1->fileName(), QString("d.bmp"));
    }

    // The neighbours of a shown picture are prepared ahead; one replaced meanwhile shows what
    // the file holds now. Clicking the unchanged picture again keeps it.
    void replacedNeighbourShowsTheNewPicture()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        t.writePicture("b.bmp", { 30, 40 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "a.bmp");
        const forms::Picture shown = w.Image1->picture();
        QTest::qWait(200); // b.bmp prepared meanwhile
        t.writePicture("b.tmp", { 50, 60 }, "BMP");
        QVERIFY(QFile::remove(t.work.filePath("b.bmp")));
        QVERIFY(QFile::rename(t.work.filePath("b.tmp"), t.work.filePath("b.bmp")));
        clickEntry(w.File1, "b.bmp");
        QCOMPARE(w.Label9->text(), QString("50 X 60"));
        QCOMPARE(w.Image1->picture().size(), QSize(50, 60));
        clickEntry(w.File1, "a.bmp");
        clickEntry(w.File1, "a.bmp");
        QVERIFY(w.Image1->picture().sameAs(shown));
    }

    void smallFileShowsBytes()
    {
        WindowTest t;
        const QString path = t.writePicture("tiny.bmp", { 4, 4 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "tiny.bmp");
        QCOMPARE(w.Label7->text(), QString::number(QFileInfo(path).size()) + "bytes");
    }

    void midnightDateHasNoTime()
    {
        WindowTest t;
        const QString path = t.writePicture("old.bmp", { 4, 4 });
        const QDateTime midnight(QDate(2020, 5, 17), QTime(0, 0));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(midnight, QFileDevice::FileModificationTime));
        }
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "old.bmp");
        QCOMPARE(w.Label8->text(), QLocale().toString(midnight.date(), QLocale::ShortFormat));
    }

    void nameThatIsNotUtf8Opens()
    {
        // "café.bmp" with its é as the Latin-1 byte 0xE9.
        WindowTest t;
        const QByteArray bytes = forms::nativePath(t.work.path()) + "/caf\xe9.bmp";
        QCOMPARE(::rename(forms::nativePath(t.writePicture("made.bmp", { 30, 20 })).constData(),
                     bytes.constData()),
            0);
        const timespec when[2] = { { 0, UTIME_OMIT }, { 1700000000, 0 } };
        QCOMPARE(::utimensat(AT_FDCWD, bytes.constData(), when, 0), 0);
        struct stat info
        { };
        QCOMPARE(::stat(bytes.constData(), &info), 0);

        const QString name = forms::nameFromNative("caf\xe9.bmp");
        const QString path = forms::nameFromNative(bytes);
        Form1& w = t.start();
        w.show();
        QCOMPARE(w.File1->count(), 1);
        QCOMPARE(w.File1->entry(0), name);
        QCOMPARE(
            w.File1->model()->index(0, 0).data().toString(), QString::fromUtf8("caf\uFFFD.bmp"));
        // The rest needs picture loading to open the file by its bytes as well.
        try {
            forms::Picture::load(path);
        } catch (const forms::Error& e) {
            QSKIP(qPrintable("picture loading does not open a path by its bytes: " + e.message()));
        }

        clickEntry(w.File1, name);
        QVERIFY2(t.messages.isEmpty(), qPrintable(t.messages.value(0).text));
        QCOMPARE(w.File1->fileName(), name);
        QCOMPARE(w.Label9->text(), QString("30 X 20"));
        QCOMPARE(w.Label7->text(), sizeText(qint32(info.st_size)));
        QCOMPARE(w.Label8->text(), forms::dateToText(QDateTime::fromSecsSinceEpoch(1700000000)));
        QCOMPARE(w.Label3->text(), path);
        QCOMPARE(forms::nativePath(w.Label3->text()), bytes);
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + forms::displayName(path));
    }

    void largeBitmapShows()
    {
        // Past 32 MB the kilobyte figure needs more than 16 bits; the picture still shows.
        WindowTest t;
        const QString path = t.writePicture("large.bmp", { 4000, 3400 }, "BMP");
        QCOMPARE(QFileInfo(path).size(), 40800054); // 24-bit rows of 12,000 bytes
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "large.bmp");
        QVERIFY(t.messages.isEmpty());
        QCOMPARE(w.Label7->text(), QString("39844KB"));
        QCOMPARE(w.Label9->text(), QString("4000 X 3400"));
        QCOMPARE(w.Label3->text(), path);
    }

    void failurePath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("fifo"); // replaced by a FIFO after it was listed
        QTest::addColumn<QString>("message"); // how the message begins
        const QString unsupported = "This File Type is not supported yet in this version or the "
                                    "file is not accessible!";
        QTest::newRow("text named .bmp")
            << "notes.bmp" << QByteArray("just some text\n") << false << unsupported;
        QTest::newRow("empty file") << "empty.bmp" << QByteArray() << false << unsupported;
        QTest::newRow("a FIFO in the picture's place")
            << "pipe.bmp" << QByteArray("BM") << true << unsupported;
        QTest::newRow("a bitmap claiming 17000 x 17000 pixels")
            << "huge.bmp" << bitmapHeader(17000, 17000) << false
            << "The picture is too large to show!\n";
    }
    void failurePath()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, fifo);
        QFETCH(QString, message);
        WindowTest t;
        writeFile(t.work.filePath(name), content);
        Form1& w = t.start();
        w.show();
        w.Combo1->setText("*.bmp");
        if (fifo) {
            QVERIFY(QFile::remove(t.work.filePath(name)));
            QCOMPARE(mkfifo(QFile::encodeName(t.work.filePath(name)).constData(), 0600), 0);
        }
        clickEntry(w.File1, name);
        QCOMPARE(t.messages.size(), 1);
        QVERIFY2(t.messages[0].text.startsWith(message), qPrintable(t.messages[0].text));
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::None);
        QCOMPARE(w.Combo1->text(), QString("ALL Readable Format"));
        QCOMPARE(w.File1->fileName(), QString());
        QCOMPARE(w.Image1->picture().size(), QSize(179, 36));
        QCOMPARE(w.Label7->text() + w.Label8->text() + w.Label9->text(), QString());
        QCOMPARE(w.Label3->text(), QString());
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
    }

    // After the failure the list's position stays on the broken entry, unchosen: the next
    // Down moves on past it instead of starting again at the first file.
    void downMovesPastABrokenFile()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 20, 10 });
        writeFile(t.work.filePath("b.bmp"), "just some text\n");
        const QString c = t.writePicture("c.bmp", { 30, 40 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "a.bmp");
        w.File1->setFocus();
        QTest::keyClick(w.File1, Qt::Key_Down);
        QTRY_COMPARE(t.messages.size(), 1);
        QCOMPARE(w.File1->fileName(), QString());
        QCOMPARE(w.Label7->text() + w.Label3->text(), QString());
        QCOMPARE(w.windowTitle(), "Lumora Viewer 99  - " + t.work.path());
        QTest::keyClick(w.File1, Qt::Key_Down);
        QTRY_COMPARE(w.Label3->text(), c);
        QCOMPARE(t.messages.size(), 1);
    }

    // The pane's inside is 453 x 389 pixels: a picture that fits it stays at its size; one a
    // pixel larger is shrunk into the 449 x 385 box.
    void autoFitBoundary_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("shown");
        QTest::addColumn<bool>("stretched");
        QTest::newRow("as large as the pane") << QSize(453, 389) << QSizeF(453, 389) << false;
        QTest::newRow("one wider") << QSize(454, 227) << QSizeF(449, 224.5) << true;
        QTest::newRow("one taller") << QSize(78, 390) << QSizeF(77, 385) << true;
    }
    void autoFitBoundary()
    {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, shown);
        QFETCH(bool, stretched);
        WindowTest t;
        t.writePicture("p.bmp", picture);
        Form1& w = t.start();
        w.show();
        QVERIFY(w.auto1->isChecked());
        clickEntry(w.File1, "p.bmp");
        QCOMPARE(imageSize(w.Image1), shown);
        QCOMPARE(w.Image1->stretch(), stretched);
        QVERIFY(w.HScroll1->isHidden() && w.VScroll1->isHidden());
    }

    void stretchedSize()
    {
        WindowTest t;
        t.writePicture("square.bmp", { 100, 100 });
        t.writePicture("wide.bmp", { 600, 300 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "square.bmp");
        w.St1_Click();
        QCOMPARE(imageSize(w.Image1), QSizeF(449, 385));
        QVERIFY(w.Image1->stretch());
        QVERIFY(!w.Label10->isHidden() && w.Label9->isHidden());
        QVERIFY(w.HScroll1->isHidden() && w.VScroll1->isHidden());
        // Pictures clicked later load into the same box.
        clickEntry(w.File1, "wide.bmp");
        QCOMPARE(imageSize(w.Image1), QSizeF(449, 385));
        QCOMPARE(w.Label9->text(), QString("449 X 385"));
    }

    void actualSizeScrolls()
    {
        WindowTest t;
        t.writePicture("big.bmp", { 1000, 800 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "big.bmp");
        w.Act1_Click();
        QCOMPARE(imageSize(w.Image1), QSizeF(1000, 800));
        QVERIFY(!w.Image1->stretch());
        QVERIFY(!w.HScroll1->isHidden() && !w.VScroll1->isHidden());
        QCOMPARE(w.ScrollStepX, (1000.0f - 453.0f) / 32747.0f);
        QCOMPARE(w.ScrollStepY, (800.0f - 389.0f) / 32747.0f);
        QCOMPARE(w.HScroll1->pageStep(), 32700);
        QVERIFY(!w.HScroll1->hasTracking());

        w.HScroll1->setValue(32767); // the box dragged to the right end
        QCOMPARE(w.Image1->left(), -(w.ScrollStepX * 32767.0f));
        QVERIFY(w.Image1->left() + 1000 <= 453.0f); // the right edge is in view
        w.VScroll1->setValue(1);
        QCOMPARE(w.Image1->top(), -w.ScrollStepY);

        // Minimising and restoring scrolls back to the top-left corner.
        w.showMinimized();
        w.showNormal();
        QCOMPARE(w.HScroll1->value(), 0);
        QCOMPARE(w.Image1->left(), 0.0f);
        QCOMPARE(w.Image1->top(), 0.0f);
    }

    // At actual size the wheel over the pane or a bar moves the picture about three lines of
    // text a notch, and a drag pans it, both through the bars' values: the picture stays where
    // the bars put it. A drag is no click; a click without a move still is one.
    void wheelAndDragMoveThePicture()
    {
        WindowTest t;
        t.writePicture("big.bmp", { 1000, 800 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "big.bmp");
        w.Act1_Click();
        const double notch
            = QApplication::wheelScrollLines() * w.Picture5->fontMetrics().lineSpacing();
        const auto barsRule = [&w] {
            return w.Image1->left() == -(w.ScrollStepX * float(w.HScroll1->value()))
                && w.Image1->top() == -(w.ScrollStepY * float(w.VScroll1->value()));
        };
        const auto turn = [](QWidget* over, QPoint delta) {
            const QPointF at(5, 5);
            QWheelEvent wheel(at, over->mapToGlobal(at), {}, delta, Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(over, &wheel);
        };
        turn(w.Image1, { 0, -120 }); // one notch down, over the picture in the pane
        QVERIFY(std::abs(w.Image1->top() + notch) < 0.5);
        QCOMPARE(w.Image1->left(), 0.0f);
        turn(w.HScroll1, { 0, -240 }); // two notches over the horizontal bar
        QVERIFY(std::abs(w.Image1->left() + 2 * notch) < 0.5);
        turn(w.VScroll1, { 0, 120 }); // back up over the vertical bar
        QCOMPARE(w.Image1->top(), 0.0f);
        QVERIFY(barsRule());

        const QPointF before(w.Image1->left(), w.Image1->top());
        QTest::mousePress(w.Image1, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(w.Image1, QPoint(150, 170));
        QTest::mouseRelease(w.Image1, Qt::LeftButton, {}, QPoint(150, 170));
        QVERIFY(std::abs(w.Image1->left() - (before.x() - 50)) < 0.5);
        QVERIFY(std::abs(w.Image1->top() - (before.y() - 30)) < 0.5);
        QVERIFY(barsRule());

        // In "Auto-Fit Size" nothing scrolls; a drag opens no full-screen view, a click does.
        w.auto1_Click();
        QTest::mousePress(w.Image1, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(w.Image1, QPoint(60, 20));
        QTest::mouseRelease(w.Image1, Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(!w.form8());
        QCOMPARE(w.Image1->left(), 0.0f);
        QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(w.form8());
        w.form8()->close();
    }

    void actualSizeWithNoFile()
    {
        WindowTest t;
        Form1& w = t.start();
        w.show();
        w.Act1_Click();
        QCOMPARE(imageSize(w.Image1), QSizeF(179, 36));
        QVERIFY(w.HScroll1->isHidden() && w.VScroll1->isHidden());
    }

    void bannerCyclesModes()
    {
        WindowTest t;
        Form1& w = t.start();
        w.show();
        QAction* const order[] = { w.St1, w.Act1, w.auto1 };
        for (QAction* expected : order) {
            QTest::mouseClick(w.Image4, Qt::LeftButton);
            QVERIFY(expected->isChecked());
            QCOMPARE(checkedModes(w), 1);
        }
    }

    void pictureClickOpensFullScreenOnlyInAutoFit()
    {
        WindowTest t;
        Form1& w = t.start();
        w.show();
        w.St1_Click();
        w.Image1_Click();
        w.Picture5_Click();
        QVERIFY(!w.form8());
        w.auto1_Click();
        w.Picture5_Click();
        QVERIFY(w.form8());
    }

    void fullScreenGeometry_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("shown");
        QTest::newRow("1600x1200") << QSize(1600, 1200) << QRectF(0, 0, 800, 600);
        QTest::newRow("400x300") << QSize(400, 300) << QRectF(200, 150, 400, 300);
        QTest::newRow("2000x500") << QSize(2000, 500) << QRectF(0, 200, 800, 200);
        QTest::newRow("500x2000") << QSize(500, 2000) << QRectF(325, 0, 150, 600);
    }
    void fullScreenGeometry()
    {
        QFETCH(QSize, picture);
        QFETCH(QRectF, shown);
        WindowTest t;
        t.setScreen({ 800, 600 });
        t.writePicture("p.bmp", picture);
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "p.bmp");
        w.File1_DblClick();
        Form8* view = w.form8();
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->Picture1->size(), QSize(800, 600));
        const forms::ImageControl* image = view->Image1;
        QCOMPARE(QRectF(image->left(), image->top(), image->width(), image->height()), shown);
        QCOMPARE(image->stretch(), picture.width() > 800 || picture.height() > 600);
        QCOMPARE(image->picture().size(), picture); // the full picture, not the pane's fit
    }

    void fullScreenWithNoFileShowsBanner()
    {
        WindowTest t;
        t.setScreen({ 800, 600 });
        Form1& w = t.start();
        w.show();
        w.fullscreen1_Click();
        const forms::ImageControl* image = w.form8()->Image1;
        QCOMPARE(QRectF(image->left(), image->top(), image->width(), image->height()),
            QRectF(400 - 89.5, 300 - 18, 179, 36));
    }

    // Paint only draws: the pane and the full-screen view decode when a picture is loaded,
    // placed or sized, never in a paint, and draw the pixels they prepared.
    void paintNeverDecodes()
    {
        WindowTest t;
        t.setScreen({ 800, 600 });
        t.writePicture("big.jpg", { 2400, 1800 }, "JPEG");
        Form1& w = t.start();
        w.show();
        quint64 decodes = forms::decodeCount();
        const auto decodedSince = [&decodes] {
            const quint64 now = forms::decodeCount();
            return std::exchange(decodes, now) != now;
        };
        const auto paint = [](QWidget* widget) {
            widget->repaint();
            return widget->grab();
        };

        clickEntry(w.File1, "big.jpg"); // decoded at 1/4 scale for the pane
        QVERIFY(decodedSince());
        paint(&w);
        const QImage pane = paint(w.Image1).toImage();
        QCOMPARE(pane.size(), QSize(449, 337));
        QVERIFY(isYellow(pane.pixelColor(100, 80)) && !isYellow(pane.pixelColor(300, 250)));
        QVERIFY(!decodedSince());

        w.File1_DblClick(); // the screen needs more than the pane's 600x450
        Form8* view = w.form8();
        QVERIFY(decodedSince());
        const QImage shown = paint(view->Image1).toImage();
        QCOMPARE(shown.size(), QSize(800, 600));
        QVERIFY(isYellow(shown.pixelColor(100, 100)) && !isYellow(shown.pixelColor(700, 500)));
        view->resize(600, 400);
        QCoreApplication::processEvents();
        paint(view);
        QVERIFY(!decodedSince());

        w.File1_DblClick(); // opened again while open: the same picture at the same size
        paint(view);
        QVERIFY(!decodedSince());

        QTest::mouseClick(view->Picture1, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!w.form8());
        w.File1_DblClick(); // a new view prepares its own pixels, once
        QVERIFY(decodedSince());
        paint(w.form8());
        QVERIFY(!decodedSince());
    }

    // Each command decodes what the pane then draws, once: never the old picture at the
    // natural size that it passes through when stretching is switched off, and nothing for a
    // file already decoded for that size and unchanged since.
    void commandsDecodeOnlyWhatIsDrawn()
    {
        WindowTest t;
        t.writePicture("big.jpg", { 2400, 1800 }, "JPEG");
        Form1& w = t.start();
        w.show();
        const struct
        {
            const char* command;
            std::function<void()> run;
            quint64 decodes;
        } steps[] = {
            { "click", [&] { clickEntry(w.File1, "big.jpg"); }, 1 },
            { "click again", [&] { clickEntry(w.File1, "big.jpg"); }, 0 },
            { "folder refresh", [&] { w.Dir1_Change(); }, 0 },
            { "click after the refresh", [&] { clickEntry(w.File1, "big.jpg"); }, 0 },
            { "Actual Size", [&] { w.Act1_Click(); }, 1 },
            { "Stretched Size", [&] { w.St1_Click(); }, 0 },
            { "Auto-Fit Size", [&] { w.auto1_Click(); }, 0 },
        };
        for (const auto& step : steps) {
            const quint64 before = forms::decodeCount();
            step.run();
            QVERIFY(t.messages.isEmpty());
            QVERIFY2(forms::decodeCount() - before == step.decodes, step.command);
        }
    }

    // Esc and the platform's close keys close the view, as a click does; other keys do not.
    void closeKeysCloseTheFullScreenView_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
        for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Close))
            QTest::newRow(qPrintable(keys.toString())) << keys;
    }
    void closeKeysCloseTheFullScreenView()
    {
        QFETCH(QKeySequence, keys);
        WindowTest t;
        t.writePicture("a.bmp", { 40, 30 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "a.bmp");
        w.File1_DblClick();
        QTest::keyClick(w.form8(), Qt::Key_Space);
        QVERIFY(w.form8());
        QTest::keySequence(w.form8(), keys);
        QTRY_VERIFY(!w.form8());
    }

    void fullScreenReopensAndCloses()
    {
        WindowTest t;
        t.writePicture("a.bmp", { 40, 30 });
        t.writePicture("b.bmp", { 60, 50 });
        Form1& w = t.start();
        w.show();
        clickEntry(w.File1, "a.bmp");
        w.File1_DblClick();
        Form8* first = w.form8();
        clickEntry(w.File1, "b.bmp");
        w.File1_DblClick();
        QCOMPARE(w.form8(), first); // sized again, its picture replaced
        QCOMPARE(first->Image1->picture().size(), QSize(60, 50));
        // A click on the black area closes it; the main window is unchanged.
        QTest::mouseClick(first->Picture1, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!w.form8());
        QCOMPARE(w.Label9->text(), QString("60 X 50"));
    }
};

QTEST_MAIN(DisplayTest)
#include "tst_display.moc"
