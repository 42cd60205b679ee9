// SPDX-License-Identifier: GPL-2.0-or-later
// Rules of the metafile helper: when libemf2svg's SVG has collapsed, how
// a converter's SVG gets the natural size, and how it and a metafile's text are mended for
// QtSvg, and how Inkscape is started.
#include "app/picture/metafile_helper/collapsed_svg.h"
#include "app/picture/metafile_helper/convert_emf.h"
#include "app/picture/metafile_helper/inkscape.h"
#include "app/picture/metafile_helper/svg_mend.h"
#include "app/picture/metafile_helper/svg_root.h"
#include "app/picture/metafile_helper/xml_text.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/corpus.h"

namespace {

// Filled during static initialisation, before the test's main function, so nothing it calls may
// need an application object.
const QString corpus = corpusDir();
const QString fixtures = QStringLiteral(METAFILE_FIXTURES);

// An SVG of `shapes` rectangles and texts, `zeros` of them at all-zero geometry.
QByteArray shapes(int count, int zeros)
{
    // The root's size and the group's offset are not zero although no shape has been drawn yet. A
    // count of zero geometry has to leave them out, or the all-zero row would not come out as
    // collapsed.
    QByteArray svg = "<?xml version=\"1.0\"?>\n<svg width=\"640\" height=\"480\">\n"
                     "<g transform=\"translate(-1, 517)\">\n";
    for (int i = 0; i < count; ++i) {
        // The first `zeros` pairs get "0.0000"; the others get their place plus a half, such as
        // 1.5 for the first and 10.5 for the tenth, so no drawn pair holds a zero by chance.
        const QByteArray v = i < zeros ? "0.0000" : QByteArray::number(i + 1) + ".5";
        // One value fills the seven geometry attributes of a pair. The stroke width and the x="5"
        // inside the CDATA are decoys that must not be counted: with the stroke widths counted,
        // ten zero pairs would give 70 zeros among 80 numbers, 87.5%, and no longer pass as
        // collapsed.
        svg += "<rect x=\"" + v + "\" y=\"" + v + "\" width=\"" + v + "\" height=\"" + v
            + "\" stroke-width=\"1.0000\"/>\n<text x=\"" + v + "\" y=\"" + v + "\" font-size=\"" + v
            + "\"><![CDATA[x=\"5\" " + v + "]]></text>\n";
    }
    return svg + "</g>\n</svg>\n";
}

// Whether libemf2svg's SVG of the EMF file at `path` has collapsed; false for a file it
// refuses, which leaves nothing to fall back from.
bool collapsesInLibemf2svg(const QString& path)
{
    // A file that cannot be opened also gives false, so a caller cannot tell it from one that was
    // drawn well.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        return metafile_helper::collapsedGeometry(
            metafile_helper::convertEmf(file.readAll().toStdString()).svg);
    } catch (const std::runtime_error&) {
        // Only std::runtime_error stands for a refused file. An exception of another type passes
        // through and fails the test that asked.
        return false;
    }
}

} // namespace

// Qt Test runs each function once per row of the `_data` function of the same name, or once if
// there is none. The rows hold Qt types and the helper's functions are given std::string, so the
// test bodies convert on the way in and, where they compare text, on the way out. Most tests work
// on text in memory; the collapse tests also convert real EMF files, and the Inkscape test changes
// the environment and working folder of the whole process while it runs.
class TestMetafileHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tellsCollapsedGeometry_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("collapsed");

        // Each pair of shapes holds 7 numbers.
        QTest::newRow("all zero") << shapes(10, 10) << true;
        // All 14 numbers are zero, yet so few are no evidence of a collapse: a tiny drawing may
        // really lie at the origin.
        QTest::newRow("all zero, too few numbers (14)") << shapes(2, 2) << false;
        // This row and the next stand on either side of the limit: 99 zero pairs of 100 make 693
        // zeros among 700 numbers, which counts as collapsed, while 98 make 686 and do not.
        QTest::newRow("99% zero") << shapes(100, 99) << true;
        QTest::newRow("98% zero") << shapes(100, 98) << false;
        QTest::newRow("drawn") << shapes(10, 0) << false;
        // Five paths of four numbers and a polygon of four make 24, enough to judge by. "-0.0000"
        // must count as zero too, and the root's width and height of 9 must not count at all.
        QTest::newRow("zero path data") << QByteArray("<svg width=\"9\" height=\"9\">"
            + QByteArray("<path d=\"M 0.0000,0.0000 L 0.0000,-0.0000 Z\"/>").repeated(5)
            + "<polygon points=\"0,0 0,0\"/></svg>")
                                        << true;
        // Again 24 numbers, so it is their values that decide and not their count. "L10-5.5e1Z"
        // holds two numbers with no separator but the sign, 10 and -55, so half of the 24 are not
        // zero.
        QTest::newRow("path data with numbers") << QByteArray("<svg width=\"9\" height=\"9\">"
            + QByteArray("<path d=\"M 0.0000,0.0000 L10-5.5e1Z\"/>").repeated(6) + "</svg>")
                                                << false;
    }

    void tellsCollapsedGeometry()
    {
        QFETCH(QByteArray, svg);
        QFETCH(bool, collapsed);
        QCOMPARE(metafile_helper::collapsedGeometry(svg.toStdString()), collapsed);
    }

    // libemf2svg collapses the UML diagram of the fixtures and not the other EMF there.
    void collapsesTheUmlDiagram()
    {
        QVERIFY(collapsesInLibemf2svg(fixtures + "/collapsed-uml.emf"));
        QVERIFY(!collapsesInLibemf2svg(fixtures + "/frame.emf"));
    }

    // The same over the corpus: the UML diagrams under libemf2svg-ea/, and no other good or
    // odd EMF of it.
    void collapsesOnlyTheUmlDiagrams()
    {
        // The corpus is optional. Without its manifest the test is skipped rather than failed.
        if (!QFile::exists(corpus + "/MANIFEST.tsv"))
            QSKIP("the decoder corpus is not present");
        int collapsed = 0;
        for (const QString folder : { "/good/emf", "/odd/emf" }) {
            QDirIterator files(
                corpus + folder, { "*.emf" }, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                const bool isCollapsed = collapsesInLibemf2svg(path);
                // Checks both directions at once: a UML diagram that does not collapse fails just
                // as another file that does. The message is the path, since the test ends at the
                // first mismatch.
                QVERIFY2(isCollapsed == path.contains("/libemf2svg-ea/"), qPrintable(path));
                collapsed += isCollapsed;
            }
        }
        // The loop alone would pass if the folders were empty or the diagrams were gone; the exact
        // total rules that out. It has to change along with the diagrams in the corpus.
        QCOMPARE(collapsed, 10);
    }

    void givesTheNaturalSize_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QByteArray>("root");

        // The old size becomes the viewBox and the new one the width and height. The two scales
        // differ, 614/472 = 1.301 across and 671/527 = 1.273 down, so preserveAspectRatio="none"
        // is needed to fill the page without margins. Both namespaces are added because this root
        // declares neither.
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
        // With a viewBox present the old width is not needed, so "50%" is dropped rather than
        // refused. The tag also stays self-closing.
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
        // Looks for the root tag alone, but with its attributes in exactly this order; what stands
        // before and after the tag is not compared.
        QVERIFY2(sized.contains(root), sized.constData());
    }

    void mendsConverterSvg_data()
    {
        QTest::addColumn<QString>("mend");
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QByteArray>("mended");

        // Path data has to begin with a move. Only the first command changes: the later "L" stays,
        // and so does the "L" that begins the id.
        QTest::newRow("path starting with a line")
            << "moves" << QByteArray("<path d=\"L 1,2 M 3,4 L 5,6 Z\" id=\"Lx\"/>")
            << QByteArray("<path d=\"M 1,2 M 3,4 L 5,6 Z\" id=\"Lx\"/>");
        // The letter keeps its case, "l" becoming "m", and the leading space and the single quotes
        // survive.
        QTest::newRow("path starting with a relative line")
            << "moves" << QByteArray("<path stroke='red' d=' l1 2'/>")
            << QByteArray("<path stroke='red' d=' m1 2'/>");
        // The CDATA holds what looks like a path starting with a line. It is text to be shown, so
        // a plain search and replace over the document would spoil it.
        QTest::newRow("paths that start right, and text")
            << "moves"
            << QByteArray("<path d=\"M 0,0 L 1,1\"/><text><![CDATA[<path d=\"L]]></text>")
            << QByteArray("<path d=\"M 0,0 L 1,1\"/><text><![CDATA[<path d=\"L]]></text>");
        // The fill goes in as an attribute, which a style overrides, so the second polyline stays
        // red. The polygon is left alone, as it may be filled.
        QTest::newRow("polylines")
            << "polylines"
            << QByteArray("<polyline points=\"0,0 1,1\"/><polygon points=\"0,0\"/>"
                          "<polyline points=\"2,2\" style=\"fill:red\"/>")
            << QByteArray("<polyline fill=\"none\" points=\"0,0 1,1\"/><polygon points=\"0,0\"/>"
                          "<polyline fill=\"none\" points=\"2,2\" style=\"fill:red\"/>");
        // Inkscape's labels: each positioned part a text of its own, the inner styles kept.
        QTest::newRow("text parts with positions")
            << "text"
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><text id=\"t\" "
                          "transform=\"translate(1,2)\" style=\"font-size:9px\">\n  <tspan "
                          "x=\"5\" y=\"6\" id=\"a\"><tspan dx=\"0\" "
                          "style=\"fill:red\">{ordered}</tspan></tspan><tspan x=\"7\" "
                          "y=\"80\">Comprises &amp; more</tspan></text></svg>")
            << QByteArray(
                   "<svg xmlns=\"http://www.w3.org/2000/svg\"><text "
                   "transform=\"translate(1,2)\" style=\"font-size:9px\" x=\"5\" "
                   "y=\"6\"><tspan dx=\"0\" style=\"fill:red\">{ordered}</tspan></text><text "
                   "transform=\"translate(1,2)\" style=\"font-size:9px\" x=\"7\" "
                   "y=\"80\">Comprises &amp; more</text></svg>");
        // A tspan with only a relative shift, dy, continues the line before it. Splitting it off
        // would lose its place, so the text stays as it was.
        QTest::newRow("text without positioned parts")
            << "text"
            << QByteArray("<svg><text x=\"1\" y=\"2\">a <tspan dy=\"3\">b</tspan></text></svg>")
            << QByteArray("<svg><text x=\"1\" y=\"2\">a <tspan dy=\"3\">b</tspan></text></svg>");
    }

    void mendsConverterSvg()
    {
        QFETCH(QString, mend);
        QFETCH(QByteArray, svg);
        QFETCH(QByteArray, mended);
        const std::string text = svg.toStdString();
        // Any name other than the first two selects the text mend, so a new kind of row needs its
        // own branch here.
        const std::string result = mend == "moves" ? metafile_helper::withPathsStartingAtMoves(text)
            : mend == "polylines"                  ? metafile_helper::withUnfilledPolylines(text)
                                                   : metafile_helper::withPositionedTextParts(text);
        // White space around the whole result is ignored; inside it every character counts.
        QCOMPARE(QByteArray::fromStdString(result).trimmed(), mended);
    }

    // libwmf copies a metafile's 8-bit text into its SVG as it stands.
    void escapesMetafileText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("xml");
        // Byte 0xE9 is U+00E9, 233 in decimal. Byte 0x80 is the euro sign in Windows-1252, U+20AC
        // or 8364, where Latin-1 would give a control character. Numeric references keep the
        // result plain ASCII.
        QTest::newRow("markup and Windows-1252 letters")
            << QByteArray("1 < 2 & caf\xe9 \x80") << QByteArray("1 &lt; 2 &amp; caf&#233; &#8364;");
        // XML 1.0 does not allow 0x01 and 0x1F even as references, so they can only be dropped; a
        // tab is allowed.
        QTest::newRow("control characters dropped, white space kept")
            << QByteArray("a\x01\tb\x1f>") << QByteArray("a\tb&gt;");
    }

    void escapesMetafileText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, xml);
        QCOMPARE(QByteArray::fromStdString(metafile_helper::xmlText(text.toStdString())), xml);
    }

    // Each row has a single defect. The heights given are usable, so in the percent and unit rows
    // it is the width that is refused, and in the last row only the missing ">" is wrong.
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

    // Inkscape is found through the absolute entries of PATH only, and starts in its private
    // folder with no display back-end it could connect to. A stand-in records how it was run.
    void inkscapeRunsApart_data()
    {
        QTest::addColumn<QString>("path"); // "ABS" stands for a folder given by its full path
        QTest::addColumn<bool>("runs");
        QTest::newRow("absolute entry") << "ABS" << true;
        QTest::newRow("dot entry") << ".:/nonexistent" << false;
        // An empty entry in PATH means the working folder by convention, so it has to be passed
        // over just like the dot.
        QTest::newRow("empty entry") << ":/nonexistent" << false;
        QTest::newRow("relative entry") << "bin:/nonexistent" << false;
    }
    void inkscapeRunsApart()
    {
        QFETCH(QString, path);
        QFETCH(bool, runs);
        QTemporaryDir dir;
        const QString record = dir.filePath("record");
        // Writes its folder and exported variables to the record, then puts a tiny SVG wherever
        // --export-filename points, "${a#*=}" being the part after the first "=". It uses only
        // shell built-ins, since PATH names no system folder during the run.
        const QByteArray standIn = "#!/bin/sh\n"
                                   "{ pwd; export -p; } > \"$LUMORA_TEST_RECORD\"\n"
                                   "for a; do case \"$a\" in --export-filename=*) "
                                   "echo '<svg width=\"1\" height=\"1\"/>' > \"${a#*=}\";; esac; "
                                   "done\n";
        // The same stand-in in the working folder, in a relative folder of it and in a folder
        // of its own.
        QVERIFY(QDir(dir.path()).mkpath("work/bin") && QDir(dir.path()).mkdir("abs"));
        for (const char* at : { "work/inkscape", "work/bin/inkscape", "abs/inkscape" }) {
            QFile file(dir.filePath(at));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(standIn) == standIn.size());
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        const QString oldCurrent = QDir::currentPath();
        const QByteArray oldPath = qgetenv("PATH");
        QDir::setCurrent(dir.filePath("work"));
        qputenv("PATH", QString(path).replace("ABS", dir.filePath("abs")).toLocal8Bit());
        qputenv("LUMORA_TEST_RECORD", record.toLocal8Bit());
        const char* displays[]
            = { "DISPLAY", "WAYLAND_DISPLAY", "BROADWAY_DISPLAY", "GDK_BACKEND" };
        for (const char* name : displays)
            qputenv(name, ":7");
        const auto svg = metafile_helper::inkscapeSvg("EMF", std::chrono::seconds(10));
        for (const char* name : displays)
            qunsetenv(name);
        qputenv("PATH", oldPath);
        QDir::setCurrent(oldCurrent);

        QCOMPARE(svg.has_value(), runs);
        QCOMPARE(QFile::exists(record), runs);
        if (!runs)
            return;
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
        // The first line is the output of pwd: the private folder, not the one the test was
        // working in.
        QVERIFY2(lines[0] != dir.filePath("work") && lines[0].contains("lumora-metafile-"),
            qPrintable(lines[0]));
        QVERIFY2(lines.contains("export GDK_BACKEND='none'"), qPrintable(lines.join(" ")));
        // GDK_BACKEND must be replaced, but these three must be gone altogether, although the test
        // had set each to ":7".
        for (const QString& line : lines)
            QVERIFY2(!line.startsWith("export DISPLAY=")
                    && !line.startsWith("export WAYLAND_DISPLAY=")
                    && !line.startsWith("export BROADWAY_DISPLAY="),
                qPrintable(line));
    }
};

// No application object is created, so what is tested here has to work without one.
QTEST_APPLESS_MAIN(TestMetafileHelper)
#include "tst_metafile_helper.moc"
