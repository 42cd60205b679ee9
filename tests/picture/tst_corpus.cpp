// SPDX-License-Identifier: GPL-2.0-or-later
// The decoder corpus: real pictures from other projects with a manifest of what each must do.
// Every `good` file loads at its listed size; `odd` and `bad` files never crash, hang or take
// more memory than the bound, and the decompression bombs among them are refused.

#include "app/forms/error.h"
#include "app/picture/metafile_header.h"
#include "app/picture/picture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <optional>
#include <sys/resource.h>

#include "tests/support/corpus.h"
#include "tests/support/qt_gif.h"

using forms::Picture;

namespace {

const QString corpus = corpusDir();

// The auto-fit box, as a click in the file list loads a picture.
constexpr QSize autoFitBox(449, 385);

// Good files whose listed size is not the size they are shown at, and why.
const QHash<QString, QString> listedDifferently {
    { "good/jpeg/pillow/orientation_rectangle.jpg",
        "listed as stored (2x1); its EXIF orientation shows it upright, 1x2" },
    { "good/wmf/libwmf/text.wmf",
        "a standard-header WMF records no size; libwmf's bounds (337x453 at 96 dpi) are wider "
        "than ImageMagick's 192x340 at 72 dpi" },
};

// Bad files whose decoder can tell they are broken: these must be refused, not shown.
const QStringList mustRefuse {
    "bad/bmp/bmpsuite/reallybig.bmp", // claims a huge size
    "bad/bmp/bmpsuite/badbitcount.bmp",
    "bad/bmp/bmpsuite/badwidth.bmp",
    "bad/bmp/image-rs/Bad_unusual_extend_buffer_usage.bmp", // 48 MP in 253 bytes
    "bad/cur/pillow/no_cursors.cur",
    "bad/gif/pygif/max-size.gif", // 65535x65535 screen, no image
    "bad/gif/pillow/decompression_bomb.gif",
    "bad/gif/image-gif/issue-96-small-codesize-2.gif", // 143 MP in 26 bytes
    "bad/gif/pygif/zero-size.gif",
    "bad/gif/pygif/zero-width.gif",
    "bad/gif/pygif/zero-height.gif",
    "bad/jpeg/jpeg-decoder/empty.jpg",
};

// The address space the whole run may use: a bomb must be refused by the loader, not by
// the machine running out of memory.
constexpr rlim_t addressSpaceLimit = 3ULL * 1024 * 1024 * 1024;

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

QList<QSize> listedSizes(const QString& text)
{
    QList<QSize> sizes;
    static const QRegularExpression size(QStringLiteral("(\\d+)x(\\d+)"));
    for (const QRegularExpressionMatch& m : size.globalMatch(text))
        sizes << QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return sizes;
}

QByteArray head(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(256) : QByteArray();
}

// The size a picture is drawn at in the box: shrunk with its proportions, never enlarged.
QSize fitted(QSize natural, QSize box)
{
    if (natural.width() <= box.width() && natural.height() <= box.height())
        return natural;
    return natural.scaled(box, Qt::KeepAspectRatio).expandedTo({ 1, 1 });
}

} // namespace

class TestCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(corpus + "/MANIFEST.tsv"))
            QSKIP("the decoder corpus is not present");
        if (!sanitized()) {
            const rlimit limit { addressSpaceLimit, addressSpaceLimit };
            QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
        }
    }

    void followsTheManifest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expectation");
        QTest::addColumn<QString>("listed");
        QFile manifest(corpus + "/MANIFEST.tsv");
        if (!manifest.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> lines = manifest.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].split('\t');
            if (f.size() < 6)
                continue;
            QTest::newRow(f[0].constData()) << QString::fromUtf8(f[0]) << QString::fromUtf8(f[1])
                                            << QString::fromUtf8(f[2]) << QString::fromUtf8(f[5]);
        }
    }

    void followsTheManifest()
    {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QFETCH(QString, expectation);
        QFETCH(QString, listed);
        const QString file = corpus + QLatin1Char('/') + path;

        std::optional<Picture> picture;
        QString failure;
        try {
            picture = Picture::load(file, autoFitBox);
        } catch (const forms::Error& error) {
            failure = error.message();
        }

        if (expectation == "good") {
            QVERIFY2(picture, qPrintable(failure));
            checkGoodSize(path, format, listed, *picture);
        } else if (mustRefuse.contains(path)) {
            QVERIFY2(!picture, "a broken file was shown");
            return;
        }
        if (!picture)
            return; // refused cleanly
        const QSize size = picture->size();
        QVERIFY(!size.isEmpty());
        QVERIFY(qint64(size.width()) * size.height() <= forms::maxPicturePixels);
        const QSize drawn = fitted(size, autoFitBox);
        QCOMPARE(picture->render(drawn).size(), drawn);
        if (qint64(size.width()) * size.height() <= 16LL * 1024 * 1024)
            QCOMPARE(picture->full().size(), size);
    }

    // Files that Qt 6.4's readers drew wrong (black, magenta, shifted, half transparent or
    // refused) and that now draw as the suite's reference, bmpsuite's g/rgb24.bmp (the same
    // picture in 8 bits a channel): its top-left corner pure red, each channel scaled to its full
    // 255; its bottom-right corner as each channel's width gives it; and, for pictures without
    // alpha, every pixel within one step of the file's narrowest channel (or its palette).
    void drawsAsTheSuitesPicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QRgb>("corner"); // at (126, 63)
        QTest::addColumn<int>("tolerance"); // -1: a picture with alpha of its own
        const QString q = QStringLiteral("odd/bmp/bmpsuite/");
        const QRgb grey = qRgb(96, 96, 126); // the reference's corner
        QTest::newRow("11-11-10 bit fields") << q + "rgb32-111110.bmp" << grey << 1;
        QTest::newRow("7-18-7 bit fields") << q + "rgb32-7187.bmp" << grey << 2;
        QTest::newRow("3-10-3 bit fields, 16-bit")
            << q + "rgb16-3103.bmp" << qRgb(73, 96, 109) << 36;
        QTest::newRow("2-3-1 bit fields, 16-bit") << q + "rgb16-231.bmp" << qRgb(85, 73, 0) << -1;
        QTest::newRow("52-byte header") << q + "rgb32h52.bmp" << grey << 1;
        QTest::newRow("16-byte OS/2 2.x header")
            << q + "pal8os2v2-16.bmp" << qRgb(102, 85, 102) << 51;
        QTest::newRow("OS/2 1.x with a short palette")
            << q + "pal8os2sp.bmp" << qRgb(102, 85, 102) << 51;
        QTest::newRow("V5 icon entry with an ICC profile")
            << "good/ico/image-rs/bmp_v5_with_icc.ico" << grey << 1;
        QTest::newRow("10-10-10-2 bit fields") << q + "rgba32-1010102.bmp" << grey << -1;
        QTest::newRow("8-12-8-4 bit fields") << q + "rgba32-81284.bmp" << grey << -1;
        QTest::newRow("6-17-5-4 bit fields") << q + "rgba32-61754.bmp" << qRgb(97, 96, 123) << -1;
        QTest::newRow("1-9-2-4 bit fields, 16-bit")
            << q + "rgba16-1924.bmp" << qRgb(0, 96, 85) << -1;
        QTest::newRow("5-5-5-1: the 1-bit alpha opaque")
            << q + "rgba16-5551.bmp" << qRgb(99, 99, 123) << -1;
        QTest::newRow("56-byte header") << q + "rgba32h56.bmp" << grey << -1;
    }

    void drawsAsTheSuitesPicture()
    {
        QFETCH(QString, path);
        QFETCH(QRgb, corner);
        QFETCH(int, tolerance);
        const QImage image = Picture::load(corpus + '/' + path).full();
        QCOMPARE(image.size(), QSize(127, 64));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(126, 63), corner);
        if (tolerance < 0)
            return;
        const QImage reference = Picture::load(corpus + "/good/bmp/bmpsuite/rgb24.bmp").full();
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb got = image.pixel(x, y);
                const QRgb want = reference.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(got) - qRed(want)),
                    std::abs(qGreen(got) - qGreen(want)), std::abs(qBlue(got) - qBlue(want)) });
            }
        QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("off by %1").arg(worst)));
    }

    // Icons whose mask Qt 6.4's reader ignored, and a 1-bit alpha it read as 128: how many
    // pixels are transparent and how many opaque, as Pillow counts them (image-rs's reference
    // for the bitmap), and nothing in between.
    void transparencyAsItsReference_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("transparent");
        QTest::addColumn<int>("opaque");
        QTest::newRow("24-bit icon with its mask") << "good/ico/faint/24bipp.ico" << 1675 << 2421;
        QTest::newRow("24-bit icon with its mask, image-rs")
            << "good/ico/image-rs/bmp-24bpp-mask.ico" << 464 << 560;
        QTest::newRow("5-5-5-1 bitmap") << "good/bmp/image-rs/V5_A1_R5_G5_B5.bmp" << 128 << 128;
    }

    void transparencyAsItsReference()
    {
        QFETCH(QString, path);
        QFETCH(int, transparent);
        QFETCH(int, opaque);
        const QImage image = Picture::load(corpus + '/' + path).full();
        int clear = 0, solid = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                clear += alpha == 0;
                solid += alpha == 255;
            }
        QCOMPARE(clear, transparent);
        QCOMPARE(solid, opaque);
    }

    // Every GIF the viewer shows draws exactly as Qt's GIF reader drew it before our decoder
    // took the plain ones, which are most of them.
    void gifsDrawAsQtsReaderDrewThem()
    {
        int shown = 0, direct = 0;
        for (QDirIterator it(corpus, { "*.gif" }, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            QImage ours;
            try {
                ours = Picture::load(path).full();
            } catch (const forms::Error&) {
                continue; // refused as before: the manifest's test judges that
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const QImage qt = qtGifPixels(bytes);
            QVERIFY2(!qt.isNull(), qPrintable(path));
            QVERIFY2(ours == qt, qPrintable(path));
            ++shown;
            direct += forms::decodeGifFrame(bytesReader(bytes), qt.size()).has_value();
        }
        qInfo("%d GIFs shown, %d of them decoded by our decoder", shown, direct);
        QVERIFY(direct * 2 > shown);
    }

    void cleanupTestCase()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const qint64 peakMb = usage.ru_maxrss / 1024;
        QVERIFY2(peakMb < 1536, qPrintable(QStringLiteral("peak memory %1 MB").arg(peakMb)));
    }

private:
    static void checkGoodSize(
        const QString& path, const QString& format, const QString& listed, const Picture& picture)
    {
        const QSize size = picture.size();
        const QString shown = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        if (listedDifferently.contains(path)) {
            qInfo("%s: %s, shown %s", qPrintable(path), qPrintable(listedDifferently[path]),
                qPrintable(shown));
            return;
        }
        const QList<QSize> sizes = listedSizes(listed);
        if (format == "emf") {
            // Listed by the header's device bounds; shown at the frame's size at 96 dpi.
            const QByteArray bytes = head(QString(corpus + '/' + path));
            const std::optional<forms::PixelSize> frame
                = forms::emfHeaderSize(std::string_view(bytes.constData(), bytes.size()));
            QVERIFY(frame);
            QCOMPARE(size, QSize(int(frame->width), int(frame->height)));
            return;
        }
        QVERIFY2(!sizes.isEmpty(), "no listed size");
        if (format == "wmf") {
            // Listed at 72 dpi, shown at 96 dpi: each side within the two roundings. A
            // standard-header WMF records no size, and libwmf's bounds of its drawing may
            // differ from ImageMagick's by a little more.
            const QSize at96(
                qRound(sizes[0].width() * 96.0 / 72), qRound(sizes[0].height() * 96.0 / 72));
            const QByteArray bytes = head(QString(corpus + '/' + path));
            const bool placeable
                = forms::placeableWmfSize(std::string_view(bytes.constData(), bytes.size()))
                      .has_value();
            const auto near = [placeable](int got, int want) {
                return std::abs(got - want) <= (placeable ? 2 : 2 + want / 50);
            };
            QVERIFY2(near(size.width(), at96.width()) && near(size.height(), at96.height()),
                qPrintable(QStringLiteral("shown %1, listed %2").arg(shown, listed)));
            return;
        }
        QSize expected = sizes[0];
        if (format == "ico" || format == "cur") {
            // The largest of the listed entries.
            for (const QSize s : sizes)
                if (qint64(s.width()) * s.height() > qint64(expected.width()) * expected.height())
                    expected = s;
        }
        QCOMPARE(size, expected);
    }
};

QTEST_MAIN(TestCorpus)
#include "tst_corpus.moc"
