// How a converter's SVG gets the natural size in the metafile helper.
#include "app/picture/metafile_helper/svg_root.h"

#include <QTest>

class TestMetafileHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void givesTheNaturalSize_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QByteArray>("root");

        QTest::newRow("libemf2svg: size in pixels")
            << QByteArray("<?xml version=\"1.0\"?>\n<svg version=\"1.1\" width=\"472\" "
                          "height=\"527\"><g/></svg>")
            << QByteArray("<svg width=\"614\" height=\"671\" viewBox=\"0 0 472 527\" "
                          "preserveAspectRatio=\"none\" xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\">");
        // Without a viewBox, user units are pixels at 96 dpi: 162.56 mm is 614.4 of them.
        QTest::newRow("Inkscape: size in millimetres")
            << QByteArray("<svg\n   width=\"162.56mm\"\n   height=\"177.8mm\"\n   "
                          "xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M 0,0\"/></svg>")
            << QByteArray("<svg width=\"614\" height=\"671\" viewBox=\"0 0 614.4 672\" "
                          "preserveAspectRatio=\"none\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "xmlns=\"http://www.w3.org/2000/svg\">");
        QTest::newRow("viewBox kept")
            << QByteArray("<svg width=\"50%\" viewBox=\"1 2 3 4\"/>")
            << QByteArray("<svg width=\"614\" height=\"671\" viewBox=\"1 2 3 4\" "
                          "preserveAspectRatio=\"none\" xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\"/>");
    }

    void givesTheNaturalSize()
    {
        QFETCH(QByteArray, svg);
        QFETCH(QByteArray, root);
        const auto sized = QByteArray::fromStdString(
            metafile_helper::withRootSize(svg.toStdString(), { 614, 671 }));
        QVERIFY2(sized.contains(root), sized.constData());
    }

    void refusesSvgWithoutSize_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::newRow("no root") << QByteArray("<?xml version=\"1.0\"?><g/>");
        QTest::newRow("percent, no viewBox") << QByteArray("<svg width=\"50%\" height=\"9\"/>");
        QTest::newRow("unknown unit") << QByteArray("<svg width=\"5em\" height=\"9\"/>");
        QTest::newRow("tag never ends") << QByteArray("<svg width=\"5\" height=\"9\"");
    }

    void refusesSvgWithoutSize()
    {
        QFETCH(QByteArray, svg);
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, metafile_helper::withRootSize(svg.toStdString(), { 9, 9 }));
    }
};

QTEST_APPLESS_MAIN(TestMetafileHelper)
#include "tst_metafile_helper.moc"
