// SPDX-License-Identifier: GPL-2.0-or-later
// An image control whose window moves to a screen of twice the density (two offscreen screens
// from two_screens.json) prepares its picture anew for that screen's pixels.

#include "app/forms/image_control.h"
#include "app/picture/picture.h"

#include <QScreen>
#include <QTest>
#include <QWindow>

class ScreensTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void preparesAnewOnADenserScreen()
    {
        QScreen* dense = nullptr;
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->devicePixelRatio() == 2)
                dense = screen;
        if (!dense || QGuiApplication::screens().size() != 2)
            QSKIP("needs the two screens of two_screens.json");
        // Stripes one pixel wide, shrunk by half: sharp only in the dense screen's pixels.
        QImage stripes(600, 40, QImage::Format_RGB32);
        for (int x = 0; x < stripes.width(); ++x)
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixel(x, y, x % 2 ? 0xffffffffu : 0xff000000u);
        QWidget window;
        window.setGeometry(100, 100, 320, 60);
        forms::ImageControl image(&window);
        image.setPicture(forms::Picture::fromImage(stripes));
        image.setStretch(true);
        image.place(0, 0, 300, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.devicePixelRatioF(), 1.0);

        window.windowHandle()->setScreen(dense);
        window.move(dense->geometry().topLeft() + QPoint(100, 100));
        QTRY_COMPARE(image.devicePixelRatioF(), 2.0);
        const QImage drawn = image.grab().toImage();
        QCOMPARE(drawn.width(), 600);
        int sharp = 0;
        for (int x = 1; x < drawn.width(); ++x)
            sharp += std::abs(qGray(drawn.pixel(x, 10)) - qGray(drawn.pixel(x - 1, 10))) > 160;
        QVERIFY2(sharp > 580, qPrintable(QString("%1 sharp edges of 599").arg(sharp)));
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
