// SPDX-License-Identifier: GPL-2.0-or-later
// Clipboard copy and paste in the window: the picture goes out whole, a pasted picture is
// "Untitled" under the view mode, and anything but image data is refused.
#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include "app/Form1.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/services.h"
#include "tests/support/window_test.h"

namespace {

// Drives the main window's copy and paste handlers directly and checks three things after each:
// the messages shown, the window's labels and picture, and what the clipboard holds. WindowTest
// supplies a work folder, the window and the recorded messages. The clipboard is shared by the
// whole process, so each test fills or clears it itself before the step it checks. Refusal cases
// first show a file or put text on the clipboard, so that an unwanted change can be seen.
QImage twoColours(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.setPixelColor(0, 0, Qt::magenta);
    return image;
}

// A bitmap's header that claims `size` in 24 bits a pixel, with no pixels after it.
QByteArray bitmapHeaderClaiming(QSize size)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header. The pixel offset written
    // at byte 10 is also 54, exactly where the data ends, so a reader can learn the size but finds
    // no pixels.
    QByteArray header(54, '\0');
    header[0] = 'B';
    header[1] = 'M';
    qToLittleEndian<qint32>(54, header.data() + 10);
    qToLittleEndian<qint32>(40, header.data() + 14);
    qToLittleEndian<qint32>(size.width(), header.data() + 18);
    qToLittleEndian<qint32>(size.height(), header.data() + 22);
    qToLittleEndian<quint16>(1, header.data() + 26);
    qToLittleEndian<quint16>(24, header.data() + 28);
    return header;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QSizeF shownSize(const forms::ImageControl* image)
{
    return { image->width(), image->height() };
}

} // namespace

class ClipboardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A round trip inside one process: the file's picture is copied, then pasted back over itself.
    // The source is a BMP, which loses nothing, so exact colours can be compared.
    void copyThenPasteGivesPictureBackUntitled()
    {
        WindowTest t;
        t.writePicture("photo.bmp", { 300, 200 });
        Form1& w = t.start();
        showFile(w, "photo.bmp");
        w.clip1_Click();
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("Process Completed!"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::None);
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        // Image data and nothing else.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasImage());
        QVERIFY(!data->hasText() && !data->hasUrls());

        w.view2_Click();
        // Still one message, the one from copying: a successful paste shows none.
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(w.windowTitle(), QString("Lumora Viewer 99  - Untitled"));
        QCOMPARE(w.Label9->text(), QString("300 X 200"));
        // The labels and the file list that described photo.bmp must be emptied, since the pasted
        // picture has no file behind it.
        QCOMPARE(w.Label7->text(), QString());
        QCOMPARE(w.Label8->text(), QString());
        QCOMPARE(w.Label3->text(), QString());
        QCOMPARE(w.File1->fileName(), QString());
        const QImage pasted = w.Image1->picture().full();
        QCOMPARE(pasted.size(), QSize(300, 200));
        // Opposite corners have different colours, so a flipped or cropped picture would fail even
        // with the right size.
        QCOMPARE(pasted.pixelColor(0, 0), QColor(Qt::yellow));
        QCOMPARE(pasted.pixelColor(299, 199), QColor(40, 120, 200));
    }

    // A picture decoded at the pane's size goes out whole only from the file it was decoded
    // from, unchanged since: a file rewritten or moved away meanwhile gives nothing, never
    // other pixels or the small decode enlarged.
    void copyOnlyFromTheUnchangedFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << "";
        QTest::newRow("file rewritten since shown") << "rewritten";
        QTest::newRow("file moved away") << "moved";
    }
    void copyOnlyFromTheUnchangedFile()
    {
        QFETCH(QString, change);
        WindowTest t;
        const QString path = t.writePicture("big.jpg", { 2400, 1600 }, "JPEG");
        Form1& w = t.start();
        showFile(w, "big.jpg");
        // Guards the test's premise. The file has 3,840,000 pixels, so a picture held in fewer
        // bytes than that cannot be the full decode at four bytes a pixel. Were it held whole,
        // copying would not need the file and the cases below would prove nothing.
        QVERIFY(w.Image1->picture().memoryBytes() < 2400LL * 1600); // decoded smaller
        if (change == "rewritten") {
            // The new file has the same name, format and dimensions, so a check of the picture's
            // size alone would not notice the change.
            QImage other(2400, 1600, QImage::Format_RGB32);
            other.fill(Qt::blue);
            QVERIFY(other.save(path, "JPEG"));
        } else if (change == "moved") {
            QVERIFY(QFile::rename(path, t.work.filePath("elsewhere.jpg")));
        }
        // A marker: after a refusal this text must still be there, which shows that the clipboard
        // was neither cleared nor overwritten.
        QGuiApplication::clipboard()->setText("before");
        w.clip1_Click();
        QCOMPARE(t.messages.size(), 1);
        const QImage copied = QGuiApplication::clipboard()->image();
        if (change.isEmpty()) {
            QCOMPARE(t.messages[0].text, QString("Process Completed!"));
            QCOMPARE(copied.size(), QSize(2400, 1600));
            const QColor corner = copied.pixelColor(0, 0); // yellow, give or take JPEG's loss
            QVERIFY(corner.red() > 200 && corner.green() > 200 && corner.blue() < 60);
            return;
        }
        QCOMPARE(t.messages[0].text,
            QString("The picture has changed on disk since it was shown. Nothing was put on the "
                    "clipboard."));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Critical);
        QVERIFY(copied.isNull());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    }

    void copyGivesFullPicture()
    {
        // A 24-megapixel photo is decoded at the pane's size for showing; the clipboard gets
        // all of it.
        WindowTest t;
        t.writePicture("big.jpg", { 6000, 4000 }, "JPEG");
        Form1& w = t.start();
        showFile(w, "big.jpg");
        // The label gives the file's own size, not that of the smaller decode.
        QCOMPARE(w.Label9->text(), QString("6000 X 4000"));
        w.clip1_Click();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(6000, 4000));
    }

    void pasteUnderViewMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSizeF>("shown");
        QTest::addColumn<bool>("stretched");
        QTest::addColumn<QString>("pixelSize");
        QTest::addColumn<bool>("scrolls");
        // The pane is 449 x 385, as the stretched row shows. Fitting 600 x 300 to the width scales
        // the height to 300 * 449 / 600 = 224.5, which is why sizes are compared as QSizeF.
        QTest::newRow("Auto-Fit Size")
            << "auto" << QSizeF(449, 224.5) << true << "600 X 300" << false;
        // 600 is wider than the 449 of the pane, so the horizontal scroll bar must appear.
        QTest::newRow("Actual Size")
            << "actual" << QSizeF(600, 300) << false << "600 X 300" << true;
        // Both sides take the pane's size and the proportions are lost. The label's text then
        // holds the shown size instead of the picture's, though the label itself is hidden.
        QTest::newRow("Stretched Size")
            << "stretched" << QSizeF(449, 385) << true << "449 X 385" << false;
    }
    void pasteUnderViewMode()
    {
        QFETCH(QString, mode);
        QFETCH(QSizeF, shown);
        QFETCH(bool, stretched);
        QFETCH(QString, pixelSize);
        QFETCH(bool, scrolls);
        WindowTest t;
        Form1& w = t.start();
        // The "auto" row clicks nothing and so relies on auto-fit being the mode the window starts
        // in.
        if (mode == "actual")
            w.Act1_Click();
        if (mode == "stretched")
            w.St1_Click();
        // Set after the mode is chosen, so the paste has to apply a mode already in force.
        QGuiApplication::clipboard()->setImage(twoColours({ 600, 300 }));
        w.view2_Click();
        QVERIFY(t.messages.isEmpty());
        QCOMPARE(w.windowTitle(), QString("Lumora Viewer 99  - Untitled"));
        QCOMPARE(shownSize(w.Image1), shown);
        QCOMPARE(w.Image1->stretch(), stretched);
        QVERIFY(w.Image1->visible());
        QCOMPARE(w.Label9->text(), pixelSize);
        QCOMPARE(w.Label9->isHidden(), mode == "stretched");
        QCOMPARE(w.HScroll1->isHidden(), !scrolls);
        QCOMPARE(w.Label7->text(), QString());
    }

    // Image data another program put there is decoded only when its header's size is within
    // the bound, and only raster formats; a refusal says why and changes nothing.
    void pasteBoundsEncodedData_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // empty: pasted
        const QString tooLarge = "The picture on the clipboard is too large to paste: %1 pixels "
                                 "would take %2 MB, more than the 1024 MB this viewer decodes "
                                 "at once.";
        // The control case: encoded data within the bound must pass, otherwise the refusals below
        // could come from refusing all encoded data.
        QTest::newRow("PNG") << "image/png" << encoded(twoColours({ 600, 300 }), "PNG")
                             << QString();
        // 16384 x 16384 is 268,435,456 pixels, and the expected 2048 MB amounts to 8 bytes for
        // each, twice the bound. Only 54 bytes are supplied, so the figures in the message can
        // come only from the header.
        QTest::newRow("BMP claiming 16384 x 16384")
            << "image/bmp" << bitmapHeaderClaiming({ 16384, 16384 })
            << tooLarge.arg("16384 x 16384").arg(2048);
        // A well-formed SVG with an image type is still answered as if no image were there,
        // because only raster formats count.
        QTest::newRow("SVG: not a bitmap")
            << "image/svg+xml"
            << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='60' height='30'/>")
            << "No Image is found in ClipBoard";
    }
    void pasteBoundsEncodedData()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        WindowTest t;
        const QString path = t.writePicture("photo.bmp", { 30, 20 });
        Form1& w = t.start();
        // Gives the window a picture and a path that the refusal must leave alone.
        showFile(w, "photo.bmp");
        auto* data = new QMimeData;
        data->setData(type, bytes);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        w.view2_Click();
        if (message.isEmpty()) {
            QVERIFY(t.messages.isEmpty());
            QCOMPARE(w.windowTitle(), QString("Lumora Viewer 99  - Untitled"));
            QCOMPARE(w.Image1->picture().size(), QSize(600, 300));
            return;
        }
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, message);
        QCOMPARE(w.Label3->text(), path);
        QCOMPARE(w.Image1->picture().size(), QSize(30, 20));
        // A refused paste must not keep a claim on the decoding memory; a leftover reservation
        // would reduce what later pictures may use.
        QCOMPARE(forms::services().memory().reserved(), 0);
    }

    void pasteRefusesAllButImageData_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("text") << "text";
        QTest::newRow("a file list naming a picture") << "files";
        QTest::newRow("nothing") << "nothing";
    }
    void pasteRefusesAllButImageData()
    {
        QFETCH(QString, held);
        WindowTest t;
        const QString path = t.writePicture("photo.bmp", { 30, 20 });
        Form1& w = t.start();
        showFile(w, "photo.bmp");
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (held == "text")
            clipboard->setText("some text");
        else if (held == "files") {
            auto* data = new QMimeData;
            // The list names a picture that exists and can be read, so the refusal must come from
            // the kind of data and not from a missing file.
            data->setUrls({ QUrl::fromLocalFile(path) });
            clipboard->setMimeData(data);
        } else
            clipboard->clear();
        // Taken before the paste, so the comparison below holds whatever title the shown file
        // produced.
        const QString title = w.windowTitle();
        w.view2_Click();
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("No Image is found in ClipBoard"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Question);
        QCOMPARE(t.messages[0].caption, QString("Lumora Viewer"));
        // Nothing on the screen changed.
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(w.Label3->text(), path);
        QCOMPARE(w.Label9->text(), QString("30 X 20"));
        QCOMPARE(w.Image1->picture().size(), QSize(30, 20));
    }
};

QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
