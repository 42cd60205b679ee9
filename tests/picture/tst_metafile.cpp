// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/error.h"
#include "app/picture/memory_budget.h"
#include "app/picture/metafile.h"
#include "app/picture/metafile_helper/limits.h"
#include "tests/support/test_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString fixtures = QStringLiteral(METAFILE_FIXTURES);
const QString faultyHelper = QStringLiteral(FAULTY_HELPER);

QByteArray readFixture(const QString& name)
{
    QFile file(fixtures + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QString writeInto(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QString path = dir.filePath(name);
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

// A placeable WMF of `width` x `height` pixels (96 units per inch) that plays `records`,
// which create `objects` objects and whose largest is `largest` bytes.
QByteArray wmf(int width, int height, const QByteArray& records, int objects, int largest)
{
    QByteArray header = words({ 1, 9, 0x0300 });
    header += QByteArray(4, '\0'); // size in words, filled in below
    header += words({ qint16(objects) });
    header += QByteArray(4, '\0'); // largest record
    header += words({ 0 });
    const QByteArray end = record(0x0000, {});
    qToLittleEndian(quint32((header.size() + records.size() + end.size()) / 2), header.data() + 6);
    qToLittleEndian(quint32(largest / 2), header.data() + 12);
    return placeableHeader(qint16(width), qint16(height), 96) + header + records + end;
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
        + record(0x0521, textOut); // TextOut
    return wmf(400, 100, records, 1, int(font.size()) + 6);
}

// A 100x100 WMF of one polyline, a "V" from the top corners down to the middle of the bottom.
QByteArray polylineWmf()
{
    const QByteArray polyline = words({ 3, 5, 5, 50, 95, 95, 5 });
    const QByteArray records = record(0x020B, words({ 0, 0 })) // SetWindowOrg
        + record(0x020C, words({ 100, 100 })) // SetWindowExt
        + record(0x0325, polyline); // Polyline
    return wmf(100, 100, records, 0, int(polyline.size()) + 6);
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

// The box around everything drawn in other colours than white.
QRect inkBounds(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Sets an environment variable for as long as it lives.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A UML diagram whose drawing lies mostly outside its header's frame; drawn wrongly, it is a
// blank page with its text piled at one point.
const QString collapsedEmf = QStringLiteral(METAFILE_FIXTURES "/collapsed-uml.emf");

} // namespace

class TestMetafile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detectsKind_data();
    void detectsKind();
    void rendersAtTheSizeAskedFor_data();
    void rendersAtTheSizeAskedFor();
    void rendersTextWithMarkupCharacters();
    void drawsPolylinesUnfilled();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
    void refusesWhatIsNoFile_data();
    void refusesWhatIsNoFile();
    void refusesSizesOverTheBound();
    void countsRendersWithinTheDecodeBound_data();
    void countsRendersWithinTheDecodeBound();
    void containsMisbehavingHelper_data();
    void containsMisbehavingHelper();
    void closesInheritedDescriptors();
    void drawsTheDiagramAcrossItsPage();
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

void TestMetafile::rendersAtTheSizeAskedFor_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<forms::MetafileFit>("fit");
    QTest::addColumn<QSize>("natural"); // invalid: libwmf's estimate, not checked
    QTest::addColumn<QSize>("pixels"); // invalid: the natural size
    QTest::addColumn<bool>("redDisc"); // a red disc in the middle, to be found at any size

    using Fit = forms::MetafileFit;
    const auto wmf = readFixture("placeable.wmf");
    const auto emf = readFixture("frame.emf");
    const auto text = textWmf("Hello");
    // 1369 units at 1200 per inch; rclFrame 2899 x 2899 hundredths of a millimetre.
    QTest::newRow("WMF: placeable header")
        << wmf << QSize() << Fit::Inside << QSize(109, 109) << QSize() << true;
    QTest::newRow("WMF: standard header") << readFixture("standard-header.wmf") << QSize()
                                          << Fit::Exact << QSize() << QSize() << true;
    QTest::newRow("EMF: frame, not bounds")
        << emf << QSize() << Fit::Inside << QSize(109, 109) << QSize() << true;
    QTest::newRow("EMF: inside, shrunk")
        << emf << QSize(50, 200) << Fit::Inside << QSize(109, 109) << QSize(50, 50) << true;
    QTest::newRow("EMF: inside, never enlarged")
        << emf << QSize(1000, 900) << Fit::Inside << QSize(109, 109) << QSize() << true;
    QTest::newRow("EMF: exact, stretched")
        << emf << QSize(300, 120) << Fit::Exact << QSize(109, 109) << QSize(300, 120) << true;
    QTest::newRow("WMF: exact, enlarged")
        << wmf << QSize(218, 218) << Fit::Exact << QSize(109, 109) << QSize(218, 218) << true;
    // 36 MB of pixels: the helper sends them in pieces, giving each back once it is sent.
    QTest::newRow("EMF: exact, sent in pieces")
        << emf << QSize(3000, 3000) << Fit::Exact << QSize(109, 109) << QSize(3000, 3000) << true;
    // 400x100 shrunk by 101/400: 101 x 25.25, rounded up.
    QTest::newRow("WMF: inside, rounded up")
        << text << QSize(101, 1000) << Fit::Inside << QSize(400, 100) << QSize(101, 26) << false;
    QTest::newRow("WMF: inside, one side fits")
        << text << QSize(1000, 50) << Fit::Inside << QSize(400, 100) << QSize(200, 50) << false;
}

void TestMetafile::rendersAtTheSizeAskedFor()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, asked);
    QFETCH(forms::MetafileFit, fit);
    QFETCH(QSize, natural);
    QFETCH(QSize, pixels);
    QFETCH(bool, redDisc);

    const QTemporaryDir dir;
    const auto rendered = forms::renderMetafile(writeInto(dir, "picture", bytes), asked, fit);
    QVERIFY(!rendered.natural.isEmpty());
    if (natural.isValid())
        QCOMPARE(rendered.natural, natural);
    const QSize size = pixels.isValid() ? pixels : rendered.natural;
    QCOMPARE(rendered.pixels.size(), size);
    QCOMPARE(rendered.pixels.pixel(0, 0), qRgb(255, 255, 255));
    if (redDisc) {
        const QColor centre = rendered.pixels.pixelColor(size.width() / 2, size.height() / 2);
        QVERIFY2(centre.red() > centre.green() + 60 && centre.red() > centre.blue() + 60,
            qPrintable(centre.name()));
    } else {
        QVERIFY(hasInk(rendered.pixels));
    }
}

void TestMetafile::rendersTextWithMarkupCharacters()
{
    // libwmf copies text into its SVG unescaped: "<", "&" and 8-bit letters broke the file.
    const QTemporaryDir dir;
    const auto path = writeInto(dir, "text.wmf", textWmf("1 < 2 & caf\xe9 \x80"));
    const auto rendered = forms::renderMetafile(path, {}, forms::MetafileFit::Inside);
    QCOMPARE(rendered.natural, QSize(400, 100));
    QVERIFY(hasInk(rendered.pixels));
}

void TestMetafile::drawsPolylinesUnfilled()
{
    // A polyline in SVG is filled black unless it says otherwise; in a metafile never.
    const QTemporaryDir dir;
    const auto rendered = forms::renderMetafile(
        writeInto(dir, "v.wmf", polylineWmf()), {}, forms::MetafileFit::Inside);
    QCOMPARE(rendered.natural, QSize(100, 100));
    QCOMPARE(rendered.pixels.pixel(50, 40), qRgb(255, 255, 255)); // inside the "V"
    QVERIFY(qGray(rendered.pixels.pixel(50, 95)) < 128); // its bottom point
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
    const auto path = writeInto(dir, "broken.wmf", bytes);
    QVERIFY_THROWS_EXCEPTION(
        forms::Error, forms::renderMetafile(path, QSize(100, 100), forms::MetafileFit::Inside));
}

void TestMetafile::refusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    // Opening a FIFO for reading blocks until a writer comes: it must be refused, not waited on.
    QTest::newRow("FIFO") << "fifo";
}

void TestMetafile::refusesWhatIsNoFile()
{
    QFETCH(QString, kind);
    const QTemporaryDir dir;
    const QString path = dir.filePath("picture.wmf");
    if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QVERIFY_THROWS_EXCEPTION(
        forms::Error, forms::renderMetafile(path, {}, forms::MetafileFit::Inside, 2s));
}

void TestMetafile::refusesSizesOverTheBound()
{
    // 400 megapixels, over the 256-megapixel bound: refused before any helper runs.
    QVERIFY_THROWS_EXCEPTION(forms::Error,
        forms::renderMetafile(
            fixtures + "/frame.emf", QSize(20000, 20000), forms::MetafileFit::Exact));
}

// A render is counted with the helper's parse budget and the pixels about once; a picture at
// its natural size too large for the full parse budget beside it gets less, down to the least.
void TestMetafile::countsRendersWithinTheDecodeBound_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fullParseBudget");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("full screen") << QSize(1920, 1080) << true << true;
    QTest::newRow("8192 x 8192") << QSize(8192, 8192) << true << true;
    QTest::newRow("188 megapixels at actual size") << QSize(16000, 11750) << false << true;
    QTest::newRow("256 megapixels") << QSize(16384, 16384) << false << false;
}

void TestMetafile::countsRendersWithinTheDecodeBound()
{
    QFETCH(QSize, size);
    QFETCH(bool, fullParseBudget);
    QFETCH(bool, admitted);
    const qint64 parse = forms::metafileParseBytes(size);
    QCOMPARE(parse == qint64(metafile_helper::parseBudget), fullParseBudget);
    QVERIFY(parse >= qint64(metafile_helper::leastParseBudget));
    const qint64 pixels = qint64(size.width()) * size.height() * 4;
    QVERIFY(forms::metafileRenderCost(size) >= parse + pixels);
    QCOMPARE(forms::metafileRenderCost(size) <= forms::MemoryBudget::defaultCapacity, admitted);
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
    // Output beyond the pixels of the size asked for.
    QTest::newRow("flood: output capped") << QByteArray("flood") << 60000 << "too much output";
    QTest::newRow("short answer") << QByteArray("short") << 10000 << "broken answer";
    QTest::newRow("another size than asked for")
        << QByteArray("wrong-size") << 10000 << "broken answer";
}

void TestMetafile::containsMisbehavingHelper()
{
    QFETCH(QByteArray, fault);
    QFETCH(int, timeoutMs);
    QFETCH(QString, reason);

    const ScopedVariable injected("LUMORA_METAFILE_TEST_FAULT", fault);
    QElapsedTimer clock;
    clock.start();
    try {
        forms::renderMetafileWith(faultyHelper, fixtures + "/placeable.wmf", QSize(64, 48),
            forms::MetafileFit::Exact, std::chrono::milliseconds(timeoutMs));
        QFAIL("a misbehaving helper gave a picture");
    } catch (const forms::Error& e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    // Far below the spin and flood rows' deadline: those are ended by their own bounds.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
}

void TestMetafile::closesInheritedDescriptors()
{
    // A descriptor without close-on-exec, as a careless library in the viewer might leave.
    const int leaked = ::fcntl(::open("/dev/null", O_RDONLY), F_DUPFD, 100);
    QVERIFY(leaked >= 100);
    const ScopedVariable injected("LUMORA_METAFILE_TEST_FAULT", "descriptors");
    QString message;
    try {
        forms::renderMetafileWith(
            faultyHelper, fixtures + "/placeable.wmf", {}, forms::MetafileFit::Inside);
    } catch (const forms::Error& e) {
        message = e.message();
    }
    ::close(leaked);
    // Standard input (the picture), output, error, and the answer's own copy of its output.
    QVERIFY2(message.endsWith("open descriptors: 0 1 2 3"), qPrintable(message));
}

void TestMetafile::drawsTheDiagramAcrossItsPage()
{
    const auto rendered = forms::renderMetafile(collapsedEmf, {}, forms::MetafileFit::Inside);
    // Collapsed, everything is drawn at one point; the diagram's boxes span the page.
    const QRect ink = inkBounds(rendered.pixels);
    QVERIFY2(
        ink.width() > rendered.natural.width() / 2 && ink.height() > rendered.natural.height() / 2,
        qPrintable(QStringLiteral("ink %1x%2 of %3x%4")
                       .arg(ink.width())
                       .arg(ink.height())
                       .arg(rendered.natural.width())
                       .arg(rendered.natural.height())));
}

QTEST_MAIN(TestMetafile)
#include "tst_metafile.moc"
