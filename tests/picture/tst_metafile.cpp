#include "app/forms/error.h"
#include "app/picture/metafile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace std::chrono_literals;

namespace {

const QString fixtures = QStringLiteral(METAFILE_FIXTURES);

QByteArray readFixture(const QString& name)
{
    QFile file(fixtures + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void putU16(QByteArray& bytes, int offset, quint16 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// A placeable header for a picture of `right` x `bottom` logical units at `unitsPerInch`.
QByteArray placeableHeader(qint16 right, qint16 bottom, quint16 unitsPerInch)
{
    QByteArray header(22, '\0');
    qToLittleEndian(quint32(0x9AC6CDD7), header.data());
    putU16(header, 10, quint16(right));
    putU16(header, 12, quint16(bottom));
    putU16(header, 14, unitsPerInch);
    quint16 checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= qFromLittleEndian<quint16>(header.constData() + i);
    putU16(header, 20, checksum);
    return header;
}

// One WMF record: its size in 16-bit words, its function, its parameter words.
QByteArray record(quint16 function, const QByteArray& parameters)
{
    QByteArray out(6, '\0');
    qToLittleEndian(quint32(3 + parameters.size() / 2), out.data());
    putU16(out, 4, function);
    return out + parameters;
}

QByteArray words(std::initializer_list<qint16> values)
{
    QByteArray out;
    for (const auto v : values) {
        out.append(2, '\0');
        putU16(out, int(out.size()) - 2, quint16(v));
    }
    return out;
}

// A placeable WMF that writes `text` (8-bit, Windows-1252) in a 40-unit Arial.
QByteArray textWmf(const QByteArray& text)
{
    QByteArray font = words({ -40, 0, 0, 0, 400 }) + QByteArray(8, '\0') + "Arial";
    font.append(32 - 5, '\0');
    QByteArray textOut = words({ qint16(text.size()) }) + text;
    if (textOut.size() % 2)
        textOut.append('\0');
    textOut += words({ 60, 10 }); // y, x

    const QByteArray records = record(0x020B, words({ 0, 0 })) // SetWindowOrg
        + record(0x020C, words({ 100, 400 })) // SetWindowExt
        + record(0x02FB, font) // CreateFontIndirect
        + record(0x012D, words({ 0 })) // SelectObject
        + record(0x0521, textOut) // TextOut
        + record(0x0000, {}); // end of file

    QByteArray header = words({ 1, 9, 0x0300 });
    header += QByteArray(4, '\0'); // size in words, filled in below
    header += words({ 1 }); // objects
    header += QByteArray(4, '\0'); // largest record
    header += words({ 0 });
    qToLittleEndian(quint32((header.size() + records.size()) / 2), header.data() + 6);
    qToLittleEndian(quint32(font.size() / 2 + 3), header.data() + 12);
    return placeableHeader(400, 100, 96) + header + records;
}

bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
        }
    }
    return false;
}

// Sets the helper's fault switch for as long as it lives.
class HelperFault
{
public:
    explicit HelperFault(const QByteArray& fault) { qputenv("LUMORA_METAFILE_TEST_FAULT", fault); }
    ~HelperFault() { qunsetenv("LUMORA_METAFILE_TEST_FAULT"); }
    HelperFault(const HelperFault&) = delete;
    HelperFault& operator=(const HelperFault&) = delete;
};

} // namespace

class TestMetafile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detectsKind_data();
    void detectsKind();
    void convertsAtNaturalSize_data();
    void convertsAtNaturalSize();
    void convertsTextWithMarkupCharacters();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
    void containsMisbehavingHelper_data();
    void containsMisbehavingHelper();
    void renderRefusesUnusableSizes();
};

void TestMetafile::detectsKind_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<forms::MetafileKind>("kind");

    const auto emf = readFixture("frame.emf").left(64);
    QByteArray emfNoSignature = emf;
    emfNoSignature[41] = 'X';
    QByteArray wmfBadHeaderSize = readFixture("standard-header.wmf").left(18);
    wmfBadHeaderSize[2] = 8;

    QTest::newRow("WMF: placeable")
        << readFixture("placeable.wmf").left(64) << forms::MetafileKind::Wmf;
    QTest::newRow("WMF: standard header")
        << readFixture("standard-header.wmf").left(64) << forms::MetafileKind::Wmf;
    QTest::newRow("WMF: disk type, version 1")
        << QByteArray("\x02\x00\x09\x00\x00\x01", 6) << forms::MetafileKind::Wmf;
    QTest::newRow("WMF: header size not 9 words") << wmfBadHeaderSize << forms::MetafileKind::None;
    QTest::newRow("EMF") << emf << forms::MetafileKind::Emf;
    QTest::newRow("EMF: no signature") << emfNoSignature << forms::MetafileKind::None;
    QTest::newRow("EMF: cut before signature") << emf.left(43) << forms::MetafileKind::None;
    QTest::newRow("BMP") << QByteArray("BM\x36\x00\x0c\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14)
                         << forms::MetafileKind::None;
    QTest::newRow("JPEG") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11)
                          << forms::MetafileKind::None;
    QTest::newRow("text") << QByteArray("just some words, nothing else\n")
                          << forms::MetafileKind::None;
    QTest::newRow("empty") << QByteArray() << forms::MetafileKind::None;
}

void TestMetafile::detectsKind()
{
    QFETCH(QByteArray, head);
    QFETCH(forms::MetafileKind, kind);
    QCOMPARE(forms::metafileKind(head), kind);
}

void TestMetafile::convertsAtNaturalSize_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QSize>("size"); // empty: libwmf's estimate, not checked

    // 1369 units at 1200 per inch; rclFrame 2899 x 2899 hundredths of a millimetre.
    QTest::newRow("WMF: placeable header") << "placeable.wmf" << QSize(109, 109);
    QTest::newRow("WMF: standard header") << "standard-header.wmf" << QSize();
    QTest::newRow("EMF: frame, not bounds") << "frame.emf" << QSize(109, 109);
}

void TestMetafile::convertsAtNaturalSize()
{
    QFETCH(QString, fixture);
    QFETCH(QSize, size);

    const auto metafile = forms::convertMetafile(fixtures + QLatin1Char('/') + fixture);
    if (size.isValid())
        QCOMPARE(metafile.size, size);
    QVERIFY(!metafile.size.isEmpty());
    QCOMPARE(QSvgRenderer(metafile.svg).defaultSize(), metafile.size);

    // Both pictures are a red disc in the middle: it must land there at any drawn size.
    for (const auto drawn : { metafile.size, metafile.size / 2, QSize(300, 120) }) {
        const auto image = forms::renderMetafile(metafile, drawn);
        QCOMPARE(image.size(), drawn);
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
        const QColor centre = image.pixelColor(drawn.width() / 2, drawn.height() / 2);
        QVERIFY2(centre.red() > centre.green() + 60 && centre.red() > centre.blue() + 60,
            qPrintable(centre.name()));
    }
}

void TestMetafile::convertsTextWithMarkupCharacters()
{
    // libwmf copies text into its SVG unescaped: "<", "&" and 8-bit letters broke the file.
    const QTemporaryDir dir;
    const auto path = writeFile(dir, "text.wmf", textWmf("1 < 2 & caf\xe9 \x80"));

    const auto metafile = forms::convertMetafile(path);
    QCOMPARE(metafile.size, QSize(400, 100));
    QVERIFY(metafile.svg.contains("1 &lt; 2 &amp; caf&#233; &#8364;"));
    QVERIFY(hasInk(forms::renderMetafile(metafile, metafile.size)));
}

void TestMetafile::refusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const auto wmf = readFixture("placeable.wmf");
    const auto emf = readFixture("frame.emf");
    QByteArray noise(4000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);

    QTest::newRow("WMF: truncated") << wmf.left(wmf.size() / 2);
    QTest::newRow("WMF: header, then noise") << wmf.left(22) + noise;
    QTest::newRow("WMF: zero size") << placeableHeader(0, 0, 1200) + wmf.mid(22);
    QTest::newRow("WMF: over the pixel bound") << placeableHeader(20000, 20000, 96) + wmf.mid(22);
    QTest::newRow("WMF: absurd size") << placeableHeader(32000, 32000, 1) + wmf.mid(22);
    QTest::newRow("EMF: truncated") << emf.left(emf.size() / 2);
    QTest::newRow("EMF: header only") << emf.left(100);
    QTest::newRow("EMF: header, then noise") << emf.left(88) + noise;
    QTest::newRow("not a metafile") << QByteArray("GIF89a, or so it says");
    QTest::newRow("empty") << QByteArray();
}

void TestMetafile::refusesBrokenFiles()
{
    QFETCH(QByteArray, bytes);
    const QTemporaryDir dir;
    const auto path = writeFile(dir, "broken.wmf", bytes);
    QVERIFY_THROWS_EXCEPTION(forms::Error, forms::convertMetafile(path));
    QVERIFY_THROWS_EXCEPTION(forms::Error, forms::convertMetafile(dir.filePath("missing.wmf")));
    QVERIFY_THROWS_EXCEPTION(forms::Error, forms::convertMetafile(dir.path()));
}

void TestMetafile::containsMisbehavingHelper_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("reason");

    QTest::newRow("hang: killed at the deadline") << QByteArray("hang") << 1000 << "took too long";
    // The deadline is far away: the helper's own processor-time limit must end it.
    QTest::newRow("spin: ended by its CPU limit") << QByteArray("spin") << 60000 << "crashed";
    QTest::newRow("crash") << QByteArray("crash") << 10000 << "crashed";
    QTest::newRow("flood: output capped") << QByteArray("flood") << 60000 << "too much output";
}

void TestMetafile::containsMisbehavingHelper()
{
    QFETCH(QByteArray, fault);
    QFETCH(int, timeoutMs);
    QFETCH(QString, reason);

    const HelperFault injected(fault);
    QElapsedTimer clock;
    clock.start();
    try {
        forms::convertMetafile(fixtures + "/placeable.wmf", std::chrono::milliseconds(timeoutMs));
        QFAIL("a misbehaving helper gave a picture");
    } catch (const forms::Error& e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    // Far below the spin and flood rows' deadline: those are ended by their own bounds.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
}

void TestMetafile::renderRefusesUnusableSizes()
{
    const auto metafile = forms::convertMetafile(fixtures + "/frame.emf");
    QVERIFY(forms::renderMetafile(metafile, QSize(0, 10)).isNull());
    QVERIFY(forms::renderMetafile(metafile, QSize(20000, 20000)).isNull());
}

QTEST_MAIN(TestMetafile)
#include "tst_metafile.moc"
