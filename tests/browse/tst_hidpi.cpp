// SPDX-License-Identifier: GPL-2.0-or-later
// On a screen of twice the density (run with QT_SCALE_FACTOR=2): a picture shrunk into the
// pane, the full-screen view or either show is drawn in the screen's own pixels, so one-pixel
// stripes stay stripes instead of turning grey.

#include "app/forms/image_control.h"
#include "app/forms/timer.h"
#include "app/picture/picture.h"
#include "browse/Form8.h"
#include "slideshow/Form6.h"
#include "tests/support/window_test.h"

#include <QTest>

namespace {

// Vertical stripes one pixel wide, black and white.
void writeStripes(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, x % 2 ? 0xffffffu : 0xff000000u);
    QVERIFY(image.save(path, "BMP"));
}

// The share of neighbouring device pixels along the middle row that differ as black from
// white: near 1 for sharp stripes, 0 for grey.
double stripeShare(forms::ImageControl& control)
{
    const QImage drawn = control.grab().toImage();
    const int y = drawn.height() / 2;
    int sharp = 0;
    for (int x = 1; x < drawn.width(); ++x)
        sharp += std::abs(qGray(drawn.pixel(x, y)) - qGray(drawn.pixel(x - 1, y))) > 160;
    return drawn.width() > 1 ? double(sharp) / (drawn.width() - 1) : 0;
}

} // namespace

class HiDpiTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qApp->devicePixelRatio() != 2)
            QSKIP("needs QT_SCALE_FACTOR=2");
    }

    // 898 x 770 stripes shrink into the 449 x 385 fit box: 898 x 770 pixels of the screen.
    // Decoded once, for those pixels.
    void pane()
    {
        WindowTest t;
        writeStripes(t.work.filePath("s.bmp"), QSize(898, 770));
        Form1& w = t.start();
        w.show();
        const quint64 decodes = forms::decodeCount();
        showFile(w, "s.bmp");
        QCOMPARE(w.Image1->width(), 449.0f);
        QVERIFY(w.Image1->stretch());
        QCOMPARE(forms::decodeCount() - decodes, 1u);
        QVERIFY2(stripeShare(*w.Image1) > 0.95, "stripes turned grey");
    }

    // 1600 stripes shrink into the 800-pixel screen.
    void fullScreenView()
    {
        WindowTest t;
        writeStripes(t.work.filePath("s.bmp"), QSize(1600, 400));
        Form1& w = t.start();
        w.show();
        showFile(w, "s.bmp");
        w.File1_DblClick();
        QCOMPARE(w.form8()->Image1->width(), 800.0f);
        QVERIFY2(stripeShare(*w.form8()->Image1) > 0.95, "stripes turned grey");
    }

    void fullScreenShow()
    {
        WindowTest t;
        writeStripes(t.work.filePath("s.bmp"), QSize(1600, 400));
        Form1& w = t.start();
        w.show();
        w.FullScreen_Click();
        w.Timer2_Timer();
        QCOMPARE(w.form6()->Image1->width(), 800.0f);
        QVERIFY2(stripeShare(*w.form6()->Image1) > 0.95, "stripes turned grey");
    }

    void windowShow()
    {
        WindowTest t;
        writeStripes(t.work.filePath("s.bmp"), QSize(898, 770));
        Form1& w = t.start();
        w.show();
        w.viewmenu_Click();
        w.Timer1_Timer();
        QCOMPARE(w.Image1->width(), 449.0f);
        QVERIFY2(stripeShare(*w.Image1) > 0.95, "stripes turned grey");
    }
};

QTEST_MAIN(HiDpiTest)
#include "tst_hidpi.moc"
