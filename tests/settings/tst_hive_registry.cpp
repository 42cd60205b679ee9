// SPDX-License-Identifier: GPL-2.0-or-later
// The hive file: the registry editor's export format read and written exactly, bad files
// kept, crashes and concurrent writers survived. Some cases run this program again as a child
// process (see main) to be another writer or to crash in the middle of writing.

#include "app/settings/Registry.h"
#include "app/settings/hive_registry.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Registry;

namespace {

// Ends with the blank line that follows the version line, so a key line can be appended to it
// directly. It serves both to build well-formed input and to state how a rewritten file has to
// begin.
constexpr char header[] = "Windows Registry Editor Version 5.00\n\n";
constexpr char lumoraKeyLine[] = "[HKEY_CURRENT_USER\\Software\\Lumora Viewer]\n";

// Opens a store of its own for each call, so the answer comes from the hive file and not from what
// another store object holds. A missing value comes back as an empty string, so this cannot tell
// it from a value with empty text.
QString read(const QString& hivePath, const QString& key, const QString& name)
{
    HiveRegistry hive(hivePath);
    return ReadRegString(hive, HKEY_CURRENT_USER, key, name);
}

// Returns nothing, so a write that fails goes unnoticed here. The cases find out by reading the
// value back or by comparing the bytes of the file.
void write(const QString& hivePath, const QString& key, const QString& name, const QString& text)
{
    HiveRegistry hive(hivePath);
    WriteRegString(hive, HKEY_CURRENT_USER, key, name, text);
}

// Child: writes `count` values of its own, as fast as it can.
int writeValues(const QString& hivePath, const QString& writer, int count)
{
    // Each value goes through a new store, so a run is `count` separate rounds of opening and
    // changing the hive, with room for other writers in between. Writer "w2-" stores the text "7"
    // under the name "w2-7".
    for (int n = 0; n < count; ++n)
        write(hivePath, settingsKey, writer + QString::number(n), QString::number(n));
    return 0;
}

// Child: may not write files beyond 64 KiB, so the system kills it (SIGXFSZ) in the middle
// of writing a larger hive.
int crashWhileWriting(const QString& hivePath)
{
    // 65536 bytes, while the value written below has 100,000 characters, so the limit is reached
    // before the hive is complete.
    constexpr rlim_t maxFileSize = rlim_t(64) * 1024;
    const rlimit limit { maxFileSize, maxFileSize };
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 1;
    // Should not return. Both 1 (limit not set) and 2 (write survived) are normal exits, which the
    // parent tells apart from the crash it expects.
    write(hivePath, settingsKey, "Speed", QString(100'000, u'9'));
    return 2;
}

} // namespace

// Every case works on the hive at `path_`, in a directory made new for it. Most put bytes there
// with writeFile, go through read and write, which open a fresh store each time, and then compare
// values or the exact bytes of the file. The cases about crashes and parallel writers start this
// same program again with the arguments that main recognises.
class TestHiveRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and again for each data row, so no row sees the
    // files of another. The `_data` functions run before it and therefore must not use `path_`.
    void init()
    {
        // Destroys the previous directory, with the hive, lock and backup files in it, before
        // making the new one.
        dir_.emplace();
        path_ = dir_->filePath("user.reg");
    }

    void readsRegistryEditorExports_data()
    {
        // As the registry editor exports: a comment, the default value, and hex data over
        // several lines (a REG_SZ without its NUL, in UTF-8).
        const QString text
            = QString::fromUtf8("Windows Registry Editor Version 5.00\n"
                                "\n"
                                "; exported by hand\n"
                                "[HKEY_CURRENT_USER\\Software\\Lumora Viewer]\n"
                                "@=\"default\"\n"
                                "\"Speed\"=\"3500\"\n"
                                "\"CopyPath\"=hex(1):2f,68,6f,6d,65,2f,6a,c3,bc,72,67,65,6e,2f,42,"
                                "69,6c,64,65,72,2f,\\\n"
                                "  55,72,6c,61,75,62,20,61,6d,20,4d,65,65,72,20,32,30,32,34\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                                "\"WallpaperStyle\"=\"2\"\n"
                                "\n");
        // Also changes the line break after the backslash, so the continued hex data is tested
        // with CRLF too.
        QString crlf = text;
        crlf.replace("\n", "\r\n");
        // Writes no byte order mark unless asked to, which is why the UTF-16 row below puts FF FE
        // in front itself.
        QStringEncoder utf16(QStringConverter::Utf16LE);

        QTest::addColumn<QByteArray>("file");
        QTest::newRow("UTF-8, LF") << text.toUtf8();
        QTest::newRow("UTF-8, CRLF") << crlf.toUtf8();
        QTest::newRow("UTF-8 with BOM, CRLF") << "\xEF\xBB\xBF" + crlf.toUtf8();
        QTest::newRow("UTF-16LE with BOM, CRLF") << "\xFF\xFE" + QByteArray(utf16(crlf));
    }

    void readsRegistryEditorExports()
    {
        QFETCH(QByteArray, file);
        writeFile(path_, file);
        // An empty name asks for the key's default value, the one written as "@" in the file.
        QCOMPARE(read(path_, settingsKey, ""), "default");
        QCOMPARE(read(path_, settingsKey, "Speed"), "3500");
        // Both hex lines must be joined, without the backslash and the indent, and the pair c3,bc
        // decoded as one "ü".
        QCOMPARE(read(path_, settingsKey, "CopyPath"),
            QString::fromUtf8("/home/jürgen/Bilder/Urlaub am Meer 2024"));
        QCOMPARE(read(path_, "Control Panel\\Desktop", "WallpaperStyle"), "2");
    }

    void keepsEveryTypeAndDataExactly_data()
    {
        // 300 bytes: 0 to 255, then 0 to 43 again as the cast wraps. Every byte value occurs, and
        // there is too much data for one short line.
        QByteArray binary;
        for (int i = 0; i < 300; ++i)
            binary.append(char(i));

        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("type");
        QTest::addColumn<QByteArray>("data");
        const auto sz = RegistryApi::REG_SZ;
        // The lengths are given because QByteArray would otherwise stop at the first NUL. Here the
        // five bytes are "1500" and its NUL; the next row has none, and the two must stay
        // different.
        QTest::newRow("REG_SZ text") << "Speed" << sz << QByteArray("1500\0", 5);
        QTest::newRow("REG_SZ without NUL") << "Speed" << sz << QByteArray("1");
        QTest::newRow("REG_SZ inner NUL") << "Speed" << sz << QByteArray("a\0b\0", 4);
        QTest::newRow("REG_SZ two NULs at the end") << "Speed" << sz << QByteArray("ab\0\0", 4);
        QTest::newRow("REG_SZ line breaks") << "Speed" << sz << QByteArray("a\nb\r\0", 5);
        QTest::newRow("REG_SZ not UTF-8") << "Speed" << sz << QByteArray("\xff\xfe\0", 3);
        QTest::newRow("REG_SZ no bytes") << "Speed" << sz << QByteArray();
        QTest::newRow("REG_EXPAND_SZ")
            << "Speed" << RegistryApi::REG_EXPAND_SZ << QByteArray("%HOME%\0", 7);
        // The bytes are in little-endian order, so this is 0x80000001, with the top bit set.
        QTest::newRow("REG_DWORD")
            << "Speed" << RegistryApi::REG_DWORD << QByteArray("\x01\x00\x00\x80", 4);
        // Has to come back as two bytes, so it must not be widened to the four of a usual dword.
        QTest::newRow("REG_DWORD of 2 bytes")
            << "Speed" << RegistryApi::REG_DWORD << QByteArray("\x01\x02", 2);
        QTest::newRow("REG_BINARY over lines") << "Speed" << RegistryApi::REG_BINARY << binary;
        QTest::newRow("unknown type") << "Speed" << quint32(0xffffffff) << QByteArray("x");
        // Both characters have a meaning inside quoted text, so the name needs escaping as much as
        // a value does.
        QTest::newRow("name with quote and backslash") << "a\"b\\c" << sz << QByteArray("v\0", 2);
        QTest::newRow("name like a key or the default") << "[x]=@" << sz << QByteArray("v\0", 2);
        QTest::newRow("default value") << "" << sz << QByteArray("d\0", 2);
    }

    // Writes with one store and reads with another, first asking for type and size and then for
    // the data, so that a change in any of the three shows.
    void keepsEveryTypeAndDataExactly()
    {
        QFETCH(QString, name);
        QFETCH(quint32, type);
        QFETCH(QByteArray, data);
        {
            HiveRegistry writer(path_);
            const auto key = writer.createKey(HKEY_CURRENT_USER, settingsKey);
            QVERIFY(key);
            QVERIFY(writer.setValue(*key, name, type, data));
            // A value written after the one under test: if the end of that one were misjudged in
            // the file, "Next" would be lost or damaged.
            QVERIFY(writer.setValue(*key, "Next", RegistryApi::REG_SZ, QByteArray("x\0", 2)));
            writer.closeKey(*key);
        }
        const QByteArray file = fileBytes(path_);
        QVERIFY(file.startsWith("Windows Registry Editor Version 5.00\n"));
        // Holds for the row with a carriage return in its data as well, so that byte must not
        // reach the file raw.
        QVERIFY(!file.contains('\r'));

        HiveRegistry reader(path_);
        const auto key = reader.openKey(HKEY_CURRENT_USER, settingsKey);
        QVERIFY(key);
        // With an empty buffer the query still succeeds and reports type and size. The buffer for
        // the second query is then made exactly that large, which is zero bytes for the row
        // without data.
        const auto probe = reader.queryValue(*key, name, {});
        QCOMPARE(probe.status, RegistryApi::ERROR_SUCCESS);
        QCOMPARE(probe.type, type);
        QByteArray stored(probe.size, '\0');
        const auto got = reader.queryValue(*key, name, std::span(stored.data(), stored.size()));
        QCOMPARE(got.status, RegistryApi::ERROR_SUCCESS);
        QCOMPARE(stored, data);
        reader.closeKey(*key);
        QCOMPARE(ReadRegString(reader, HKEY_CURRENT_USER, settingsKey, "Next"), "x");
    }

    // `locate` is what reading "Locate" gives, the value right after the line under test. It is
    // "1" where the bad line affects only itself, and empty where that line looks like the start
    // of another key, since the values below it then no longer belong to the viewer's key.
    void unreadableLineHidesNothing_data()
    {
        // The file: head, the viewer's key with "Speed", the line under test, "Locate", and a
        // second key. The line under test is not read, and is written back as it stands.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("locate");
        QTest::newRow("older header") << QByteArray("REGEDIT4\n\n") << QByteArray() << "1";
        QTest::newRow("no header") << QByteArray() << QByteArray() << "1";
        QTest::newRow("header after a comment")
            << "; mine\n" + QByteArray(header) << QByteArray() << "1";
        const QByteArray h = header;
        QTest::newRow("comment") << h << QByteArray("; 3500 was too slow") << "1";
        QTest::newRow("value deletion") << h << QByteArray("\"FileSize\"=-") << "1";
        QTest::newRow("stray default") << h << QByteArray("@=junk") << "1";
        // The byte FC alone is not valid UTF-8. It must spoil only its own line, not the decoding
        // of the whole file.
        QTest::newRow("Latin-1 byte") << h << QByteArray("\"FileSize\"=\"j\xfcrgen\"") << "1";
        QTest::newRow("NUL byte") << h << QByteArray("\"FileSize\"=\"a\0b\"", 14) << "1";
        QTest::newRow("stray line") << h << QByteArray("FileSize=1") << "1";
        QTest::newRow("text not closed") << h << QByteArray("\"FileSize\"=\"1") << "1";
        QTest::newRow("unknown escape") << h << QByteArray("\"FileSize\"=\"\\1\"") << "1";
        QTest::newRow("text after the value") << h << QByteArray("\"FileSize\"=\"1\"x") << "1";
        QTest::newRow("bad hex byte") << h << QByteArray("\"FileSize\"=hex(1):31,zz") << "1";
        QTest::newRow("hex byte too long") << h << QByteArray("\"FileSize\"=hex(1):311") << "1";
        // Nine digits, one more than 32 bits can fill. The line is refused for its length although
        // the number would be 1.
        QTest::newRow("dword too long") << h << QByteArray("\"FileSize\"=dword:000000001") << "1";
        // The backslash announces more hex data, but the next line is the "Locate" value. That
        // line must still be read as a value and not be swallowed as a continuation.
        QTest::newRow("hex continued into a value")
            << h << QByteArray("\"FileSize\"=hex(1):31,\\") << "1";
        QTest::newRow("hex continued over a bad line")
            << h << QByteArray("\"FileSize\"=hex(1):31,\\\n  zz") << "1";
        // Written back without its blank line, the last line would go on the first.
        QTest::newRow("hex continued over a blank line")
            << h << QByteArray("\"FileSize\"=hex(1):31,\\\n\n  32") << "1";
        // The values under a key line that cannot be read belong to no key.
        QTest::newRow("key not closed") << h << QByteArray("[HKEY_CURRENT_USER\\X") << "";
        // A deletion line is not carried out, only kept, and like the broken key lines it ends the
        // key before it.
        QTest::newRow("key deletion") << h << QByteArray("[-HKEY_CURRENT_USER\\X]") << "";
        QTest::newRow("empty key part") << h << QByteArray("[HKEY_CURRENT_USER\\\\X]") << "";
    }

    void unreadableLineHidesNothing()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, line);
        QFETCH(QString, locate);
        const QByteArray speed = "\"Speed\"=\"700\"\n";
        const QByteArray locateLine = "\"Locate\"=\"1\"\n";
        // A row without a line under test adds nothing here, not even a blank line, so those rows
        // differ from a normal file only in their head.
        const QByteArray file = head + lumoraKeyLine + speed + (line.isEmpty() ? "" : line + '\n')
            + locateLine
            + "\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"WallpaperStyle\"=\"2\"\n";
        writeFile(path_, file);

        QCOMPARE(read(path_, settingsKey, "Speed"), "700");
        QCOMPARE(read(path_, settingsKey, "Locate"), locate);
        // Most of the lines under test name "FileSize", and one sets the default value. Neither
        // may be read even in part.
        QCOMPARE(read(path_, settingsKey, "FileSize"), QString());
        QCOMPARE(read(path_, settingsKey, ""), QString());
        QCOMPARE(read(path_, "Control Panel\\Desktop", "WallpaperStyle"), "2");
        // Reading alone leaves the file untouched, whatever it could not understand.
        QCOMPARE(fileBytes(path_), file);

        // Two rewrites: the line stays once, where it stood.
        write(path_, settingsKey, "TrayIcon", "1");
        // A write to the other key, through another store, so the kept line has to survive being
        // read back from a file that was itself rewritten.
        write(path_, "Control Panel\\Desktop", "TileWallpaper", "0");
        // A backup is made only when nothing could be read; here the rest of the file was good.
        QVERIFY(QDir(dir_->path()).entryList({ "user.reg.bad-*" }).isEmpty());
        const QByteArray rewritten = fileBytes(path_);
        QVERIFY(rewritten.startsWith(header));
        // An older, missing or late header is replaced by the usual one at the top. The count
        // catches a header after a comment being kept as an unread line as well.
        QCOMPARE(rewritten.count("Windows Registry Editor Version"), 1);
        QVERIFY(!rewritten.contains("REGEDIT4"));
        if (!line.isEmpty()) {
            QCOMPARE(rewritten.count(line + '\n'), 1);
            // The position matters and not just the presence: moved below another key, a comment
            // or a stray value would seem to belong there.
            QVERIFY(rewritten.indexOf(speed) < rewritten.indexOf(line + '\n'));
            QVERIFY(rewritten.indexOf(line + '\n') < rewritten.indexOf(locateLine));
        }
        QCOMPARE(read(path_, settingsKey, "Speed"), "700");
        QCOMPARE(read(path_, settingsKey, "Locate"), locate);
        QCOMPARE(read(path_, settingsKey, "TrayIcon"), "1");
        QCOMPARE(read(path_, "Control Panel\\Desktop", "WallpaperStyle"), "2");
        QCOMPARE(read(path_, "Control Panel\\Desktop", "TileWallpaper"), "0");
    }

    // Compares the whole file after two writes, one to a value that exists and one to a value that
    // has only a deletion line.
    void rewriteKeepsLinesWhereTheyStood()
    {
        writeFile(path_,
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "; Settings of the viewer, kept by hand\r\n"
            "\"Speed\"=\"1500\"\r\n"
            "[HKEY_CURRENT_USER\\Software\\Lumora Viewer]\r\n"
            "\"Speed\"=\"700\"\r\n"
            "; 3500 was too slow\r\n"
            "\"Locate\"=-\r\n"
            "\"TrayIcon\"=\"1\"\r\n"
            "\r\n"
            "[-HKEY_CURRENT_USER\\Software\\Old Viewer]\r\n"
            "\"Speed\"=\"300\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
            "\"WallpaperStyle\"=\"2\"\r\n");
        // Of the three "Speed" lines only the one under the viewer's key counts: 1500 stands
        // before any key, and 300 under a key deletion.
        QCOMPARE(read(path_, settingsKey, "Speed"), "700");
        QCOMPARE(read(path_, settingsKey, "Locate"), QString());

        write(path_, settingsKey, "Speed", "3500");
        write(path_, settingsKey, "Locate", "1");
        // "Speed" changes on its own line. The deletion line of "Locate" is not that value's line,
        // so it stays and the new value goes after "TrayIcon", the last value of the key. Line
        // ends become LF, and the last key gets a closing blank line.
        QCOMPARE(fileBytes(path_),
            QByteArray("Windows Registry Editor Version 5.00\n"
                       "\n"
                       "; Settings of the viewer, kept by hand\n"
                       "\"Speed\"=\"1500\"\n"
                       "[HKEY_CURRENT_USER\\Software\\Lumora Viewer]\n"
                       "\"Speed\"=\"3500\"\n"
                       "; 3500 was too slow\n"
                       "\"Locate\"=-\n"
                       "\"TrayIcon\"=\"1\"\n"
                       "\"Locate\"=\"1\"\n"
                       "\n"
                       "[-HKEY_CURRENT_USER\\Software\\Old Viewer]\n"
                       "\"Speed\"=\"300\"\n"
                       "\n"
                       "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                       "\"WallpaperStyle\"=\"2\"\n"
                       "\n"));
        QCOMPARE(read(path_, settingsKey, "Speed"), "3500");
        // The new value is found although the deletion line still stands above it.
        QCOMPARE(read(path_, settingsKey, "Locate"), "1");
        QCOMPARE(read(path_, settingsKey, "TrayIcon"), "1");
    }

    void nothingReadableIsKeptAside_data()
    {
        QStringEncoder utf16(QStringConverter::Utf16LE);
        QByteArray binary;
        // Counts down from 255, so the data begins with FF FE, the byte order mark of UTF-16LE. A
        // mark alone must not make the content pass for a hive.
        for (int i = 0; i < 256; ++i)
            binary.append(char(255 - i));

        QTest::addColumn<QByteArray>("file");
        QTest::newRow("text of another kind") << QByteArray("Speed = 700\nLocate: yes\n");
        QTest::newRow("binary") << binary;
        // Good hive text, but without the mark each ASCII character is followed by a zero byte, so
        // no line can be recognised.
        QTest::newRow("UTF-16 without BOM") << QByteArray(
            utf16(QString::fromLatin1(header + QByteArray(lumoraKeyLine) + "\"Speed\"=\"700\"\n")));
        // Each line is well formed. The long value alone has as many bytes as the limit, so the
        // file exceeds it and is refused whole: even "Speed" is not read.
        QTest::newRow("too large") << header + QByteArray(lumoraKeyLine)
                + "\"Speed\"=\"700\"\n\"Locate\"=\"" + QByteArray(maxHiveFileSize, 'a') + "\"\n";
    }

    void nothingReadableIsKeptAside()
    {
        QFETCH(QByteArray, file);
        writeFile(path_, file);
        // Lists the directory anew at each call, so it can be asked before and after the writes.
        const auto backups = [this] { return QDir(dir_->path()).entryList({ "user.reg.bad-*" }); };

        // Reading reports no value and neither moves nor changes the file; only a write sets it
        // aside.
        QCOMPARE(read(path_, settingsKey, "Speed"), QString());
        QVERIFY(backups().isEmpty());
        QCOMPARE(fileBytes(path_), file);

        write(path_, settingsKey, "TrayIcon", "1");
        // By the second write the hive is readable again, so there must still be just one backup,
        // holding the original bytes.
        write(path_, settingsKey, "Locate", "1");
        QCOMPARE(backups().size(), 1);
        QCOMPARE(fileBytes(dir_->filePath(backups().constFirst())), file);
        // A hive started from nothing also gets a line for the parent key "Software", and a blank
        // line after each key.
        QCOMPARE(fileBytes(path_),
            header + QByteArray("[HKEY_CURRENT_USER\\Software]\n\n") + lumoraKeyLine
                + "\"TrayIcon\"=\"1\"\n\"Locate\"=\"1\"\n\n");
    }

    void noRegularFileIsNeverWaitedOn_data()
    {
        QTest::addColumn<QString>("fifo");
        QTest::newRow("the hive") << "user.reg";
        QTest::newRow("its lock file") << "user.reg.lock";
    }

    // With a FIFO as the hive there is nothing to read or write. With a FIFO as the lock file
    // reading still works, but every change is refused and the hive keeps its bytes.
    void noRegularFileIsNeverWaitedOn()
    {
        QFETCH(QString, fifo);
        // An open that waits for a writer would hang here: end the test program instead.
        ::alarm(60);
        const QByteArray good = header + QByteArray(lumoraKeyLine) + "\"Speed\"=\"700\"\n";
        if (fifo != "user.reg")
            writeFile(path_, good);
        QCOMPARE(::mkfifo(QFile::encodeName(dir_->filePath(fifo)).constData(), 0600), 0);

        QCOMPARE(read(path_, settingsKey, "Speed"), fifo == "user.reg" ? "" : "700");
        HiveRegistry hive(path_);
        // In the lock file row the key is already in the hive, and opening it for writing is
        // refused all the same.
        QVERIFY(!hive.createKey(HKEY_CURRENT_USER, settingsKey));
        write(path_, settingsKey, "Speed", "300");
        QCOMPARE(read(path_, settingsKey, "Speed"), fifo == "user.reg" ? "" : "700");
        // The failed write must not have put a regular file in the place of the FIFO.
        QVERIFY(QFileInfo(dir_->filePath(fifo)).isFile() == false);
        if (fifo != "user.reg")
            QCOMPARE(fileBytes(path_), good);
        ::alarm(0);
    }

    void crashWhileWritingLeavesTheOldFile()
    {
        write(path_, settingsKey, "Speed", "700");
        const QByteArray old = fileBytes(path_);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { "--crash-while-writing", path_ });
        QVERIFY(child.waitForFinished(10'000));
        // CrashExit means a signal ended the child. Had the limit not been set or the write gone
        // through, it would have exited normally with 1 or 2.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QCOMPARE(fileBytes(path_), old);
        QCOMPARE(read(path_, settingsKey, "Speed"), "700");
        // The lock the crashed writer left behind does not block the next one.
        write(path_, settingsKey, "TrayIcon", "1");
        QCOMPARE(read(path_, settingsKey, "TrayIcon"), "1");
        QCOMPARE(read(path_, settingsKey, "Speed"), "700");
    }

    // Checks for lost updates: a store that wrote back only what it had read earlier would erase
    // what others have added since.
    void writersKeepEachOthersValues()
    {
        // Two stores with keys open at the same time, their writes interleaved.
        HiveRegistry first(path_);
        HiveRegistry second(path_);
        const auto settings = first.createKey(HKEY_CURRENT_USER, settingsKey);
        const auto desktop = second.createKey(HKEY_CURRENT_USER, "Control Panel\\Desktop");
        QVERIFY(settings && desktop);
        QVERIFY(first.setValue(*settings, "Speed", RegistryApi::REG_SZ, QByteArray("700\0", 4)));
        // `second` was opened before "Speed" was written, so it has to take in the current file
        // before writing. The next write asks the same of `first`.
        QVERIFY(
            second.setValue(*desktop, "WallpaperStyle", RegistryApi::REG_SZ, QByteArray("2\0", 2)));
        QVERIFY(first.setValue(*settings, "Locate", RegistryApi::REG_SZ, QByteArray("1\0", 2)));
        QCOMPARE(read(path_, settingsKey, "Speed"), "700");
        QCOMPARE(read(path_, "Control Panel\\Desktop", "WallpaperStyle"), "2");
        QCOMPARE(read(path_, settingsKey, "Locate"), "1");

        // Programs writing at once.
        constexpr int writers = 4;
        constexpr int count = 25;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int w = 0; w < writers; ++w) {
            children.push_back(std::make_unique<QProcess>());
            // Starts all the children before waiting for any, so that their writes overlap.
            children.back()->start(QCoreApplication::applicationFilePath(),
                { "--write-values", path_, QString("w%1-").arg(w), QString::number(count) });
        }
        for (const auto& child : children) {
            QVERIFY(child->waitForFinished(60'000));
            QCOMPARE(child->exitStatus(), QProcess::NormalExit);
            QCOMPARE(child->exitCode(), 0);
        }
        // Opened once all children have ended. Each of the 4 x 25 values must be there; a single
        // overwritten update would leave one of them empty.
        HiveRegistry hive(path_);
        for (int w = 0; w < writers; ++w) {
            for (int n = 0; n < count; ++n) {
                QCOMPARE(ReadRegString(
                             hive, HKEY_CURRENT_USER, settingsKey, QString("w%1-%2").arg(w).arg(n)),
                    QString::number(n));
            }
        }
        QCOMPARE(ReadRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed"), "700");
    }

private:
    std::optional<QTemporaryDir> dir_;
    // The hive of the current case. The file does not exist until the case writes it; its lock
    // file and backups appear beside it under longer names.
    QString path_;
};

int main(int argc, char** argv)
{
    // Made before the arguments are examined, because the cases need it to find the path of this
    // program for their children.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child modes are picked out before QtTest sees the arguments, as it would reject these
    // options. The count includes the program name, and the result becomes the exit code that the
    // parent checks.
    if (args.size() == 5 && args[1] == "--write-values")
        return writeValues(args[2], args[3], args[4].toInt());
    if (args.size() == 3 && args[1] == "--crash-while-writing")
        return crashWhileWriting(args[2]);
    TestHiveRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hive_registry.moc"
