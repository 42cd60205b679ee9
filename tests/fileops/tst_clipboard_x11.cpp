// SPDX-License-Identifier: GPL-2.0-or-later
// The clipboard on a real X server with xclip as the other program: what we copy is read back
// as a PNG of the whole picture and as image data only; a PNG that xclip offers is pasted, and
// text it offers is refused. Run inside scripts/xsession.sh.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include "app/Form1.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "tests/support/window_test.h"

namespace {

constexpr int toolTimeoutMs = 60000;

// Reads the clipboard through xclip. The event loop runs meanwhile, so that this program can
// answer xclip's request for what it owns.
QByteArray xclipOut(const QString& target)
{
    QProcess xclip;
    xclip.start("xclip", { "-selection", "clipboard", "-t", target, "-o" });
    if (!xclip.waitForStarted())
        return {};
    QByteArray out;
    QObject::connect(
        &xclip, &QProcess::readyReadStandardOutput, [&] { out += xclip.readAllStandardOutput(); });
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, toolTimeoutMs))
        xclip.kill();
    xclip.waitForFinished();
    return out + xclip.readAllStandardOutput();
}

// xclip owning the clipboard with `data` as `target`, until the test ends.
class XclipOffer
{
public:
    XclipOffer(const QString& target, const QByteArray& data)
    {
        // -quiet keeps it in the foreground, serving requests until it is killed.
        xclip_.start("xclip", { "-quiet", "-selection", "clipboard", "-t", target, "-i" });
        xclip_.waitForStarted();
        xclip_.write(data);
        xclip_.closeWriteChannel();
    }
    ~XclipOffer()
    {
        xclip_.kill();
        xclip_.waitForFinished();
    }
    XclipOffer(const XclipOffer&) = delete;
    XclipOffer& operator=(const XclipOffer&) = delete;

private:
    QProcess xclip_;
};

} // namespace

class ClipboardX11Test : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X server (run inside scripts/xsession.sh)");
        if (QStandardPaths::findExecutable("xclip").isEmpty())
            QSKIP("needs xclip (scripts/install-deps.sh)");
    }

    void copiedPictureIsReadBackWhole()
    {
        WindowTest t;
        t.writePicture("big.jpg", { 6000, 4000 }, "JPEG"); // 24 megapixels
        Form1& w = t.start();
        showFile(w, "big.jpg");
        w.clip1_Click();
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("Process Completed!"));

        const QList<QByteArray> targets = xclipOut("TARGETS").split('\n');
        QVERIFY2(targets.contains("image/png"), targets.join(' ').constData());
        for (const QByteArray& target : targets) {
            // Beside X's own bookkeeping targets, image types only (X's own PIXMAP and BITMAP
            // among them): no text, no file list.
            const bool bookkeeping = target.isEmpty() || target == "TARGETS" || target == "MULTIPLE"
                || target == "TIMESTAMP" || target == "SAVE_TARGETS";
            const bool image = target.startsWith("image/") || target == "application/x-qt-image"
                || target == "PIXMAP" || target == "BITMAP";
            QVERIFY2(bookkeeping || image, target.constData());
        }
        const QImage png = QImage::fromData(xclipOut("image/png"), "PNG");
        QCOMPARE(png.size(), QSize(6000, 4000));
        // The test picture: yellow top-left quarter on blue, allowing for JPEG's error.
        const QColor topLeft = png.pixelColor(10, 10), bottomRight = png.pixelColor(5990, 3990);
        QVERIFY(topLeft.red() > 200 && topLeft.green() > 200 && topLeft.blue() < 60);
        QVERIFY(bottomRight.blue() > 160 && bottomRight.red() < 80);
    }

    void pictureFromXclipIsPasted()
    {
        WindowTest t;
        Form1& w = t.start();
        QImage picture(123, 45, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.setPixelColor(122, 44, Qt::green);
        QByteArray png;
        {
            QBuffer buffer(&png);
            QVERIFY(picture.save(&buffer, "PNG"));
        }
        const XclipOffer offer("image/png", png);
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsClipboard()
                && QGuiApplication::clipboard()->mimeData()->hasImage(),
            10000);
        w.view2_Click();
        QVERIFY(t.messages.isEmpty());
        QCOMPARE(w.windowTitle(), QString("Lumora Viewer 99  - Untitled"));
        QCOMPARE(w.Label9->text(), QString("123 X 45"));
        const QImage pasted = w.Image1->picture().full();
        QCOMPARE(pasted.size(), QSize(123, 45));
        QCOMPARE(pasted.pixelColor(122, 44), QColor(Qt::green));
    }

    // Another program's picture over the bound is refused by its header, never decoded.
    void pictureOverTheBoundFromXclipIsRefused()
    {
        WindowTest t;
        Form1& w = t.start();
        QByteArray bitmap(54, '\0'); // a 24-bit bitmap's headers claiming 16384 x 16384
        bitmap[0] = 'B';
        bitmap[1] = 'M';
        qToLittleEndian<qint32>(54, bitmap.data() + 10);
        qToLittleEndian<qint32>(40, bitmap.data() + 14);
        qToLittleEndian<qint32>(16384, bitmap.data() + 18);
        qToLittleEndian<qint32>(16384, bitmap.data() + 22);
        qToLittleEndian<quint16>(1, bitmap.data() + 26);
        qToLittleEndian<quint16>(24, bitmap.data() + 28);
        const XclipOffer offer("image/bmp", bitmap);
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsClipboard()
                && QGuiApplication::clipboard()->mimeData()->hasImage(),
            10000);
        const QString title = w.windowTitle();
        w.view2_Click();
        QCOMPARE(t.messages.size(), 1);
        QVERIFY2(t.messages[0].text.startsWith("The picture on the clipboard is too large"),
            qPrintable(t.messages[0].text));
        QCOMPARE(w.windowTitle(), title);
    }

    void textFromXclipIsRefused()
    {
        WindowTest t;
        const QString path = t.writePicture("a.bmp", { 30, 20 });
        Form1& w = t.start();
        showFile(w, "a.bmp");
        const XclipOffer offer("UTF8_STRING", "some text");
        QTRY_COMPARE_WITH_TIMEOUT(
            QGuiApplication::clipboard()->text(), QString("some text"), 10000);
        const QString title = w.windowTitle();
        w.view2_Click();
        QCOMPARE(t.messages.size(), 1);
        QCOMPARE(t.messages[0].text, QString("No Image is found in ClipBoard"));
        QCOMPARE(t.messages[0].icon, forms::MsgIcon::Question);
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(w.Label3->text(), path);
        QCOMPARE(w.Image1->picture().size(), QSize(30, 20));
    }
};

QTEST_MAIN(ClipboardX11Test)
#include "tst_clipboard_x11.moc"
