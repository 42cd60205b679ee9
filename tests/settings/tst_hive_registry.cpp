// The hive file: the registry editor's export format read and written exactly, bad files
// kept, crashes and concurrent writers survived. Some cases run this program again as a child
// process (see main) to be another writer or to crash in the middle of writing.

#include "app/settings/Registry.h"
#include "app/settings/hive_registry.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <sys/resource.h>

using namespace Registry;

namespace {

constexpr char header[] = "Windows Registry Editor Version 5.00\n\n";
constexpr char lumoraKeyLine[] = "[HKEY_CURRENT_USER\\Software\\Lumora Viewer]\n";

QString read(const QString& hivePath, const QString& key, const QString& name)
{
    HiveRegistry hive(hivePath);
    return ReadRegString(hive, HKEY_CURRENT_USER, key, name);
}

void write(const QString& hivePath, const QString& key, const QString& name, const QString& text)
{
    HiveRegistry hive(hivePath);
    WriteRegString(hive, HKEY_CURRENT_USER, key, name, text);
}

// Child: writes `count` values of its own, as fast as it can.
int writeValues(const QString& hivePath, const QString& writer, int count)
{
    for (int n = 0; n < count; ++n)
        write(hivePath, settingsKey, writer + QString::number(n), QString::number(n));
    return 0;
}

// Child: may not write files beyond 64 KiB, so the system kills it (SIGXFSZ) in the middle
// of writing a larger hive.
int crashWhileWriting(const QString& hivePath)
{
    const rlimit limit { 64 * 1024, 64 * 1024 };
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 1;
    write(hivePath, settingsKey, "Speed", QString(100'000, u'9'));
    return 2;
}

} // namespace

class TestHiveRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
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
        QString crlf = text;
        crlf.replace("\n", "\r\n");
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
        QCOMPARE(read(path_, settingsKey, ""), "default");
        QCOMPARE(read(path_, settingsKey, "Speed"), "3500");
        QCOMPARE(read(path_, settingsKey, "CopyPath"),
            QString::fromUtf8("/home/jürgen/Bilder/Urlaub am Meer 2024"));
        QCOMPARE(read(path_, "Control Panel\\Desktop", "WallpaperStyle"), "2");
    }

    void keepsEveryTypeAndDataExactly_data()
    {
        QByteArray binary;
        for (int i = 0; i < 300; ++i)
            binary.append(char(i));

        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("type");
        QTest::addColumn<QByteArray>("data");
        const auto sz = RegistryApi::REG_SZ;
        QTest::newRow("REG_SZ text") << "Speed" << sz << QByteArray("1500\0", 5);
        QTest::newRow("REG_SZ without NUL") << "Speed" << sz << QByteArray("1");
        QTest::newRow("REG_SZ inner NUL") << "Speed" << sz << QByteArray("a\0b\0", 4);
        QTest::newRow("REG_SZ two NULs at the end") << "Speed" << sz << QByteArray("ab\0\0", 4);
        QTest::newRow("REG_SZ line breaks") << "Speed" << sz << QByteArray("a\nb\r\0", 5);
        QTest::newRow("REG_SZ not UTF-8") << "Speed" << sz << QByteArray("\xff\xfe\0", 3);
        QTest::newRow("REG_SZ no bytes") << "Speed" << sz << QByteArray();
        QTest::newRow("REG_EXPAND_SZ")
            << "Speed" << RegistryApi::REG_EXPAND_SZ << QByteArray("%HOME%\0", 7);
        QTest::newRow("REG_DWORD")
            << "Speed" << RegistryApi::REG_DWORD << QByteArray("\x01\x00\x00\x80", 4);
        QTest::newRow("REG_DWORD of 2 bytes")
            << "Speed" << RegistryApi::REG_DWORD << QByteArray("\x01\x02", 2);
        QTest::newRow("REG_BINARY over lines") << "Speed" << RegistryApi::REG_BINARY << binary;
        QTest::newRow("unknown type") << "Speed" << quint32(0xffffffff) << QByteArray("x");
        QTest::newRow("name with quote and backslash") << "a\"b\\c" << sz << QByteArray("v\0", 2);
        QTest::newRow("name like a key or the default") << "[x]=@" << sz << QByteArray("v\0", 2);
        QTest::newRow("default value") << "" << sz << QByteArray("d\0", 2);
    }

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
            QVERIFY(writer.setValue(*key, "Next", RegistryApi::REG_SZ, QByteArray("x\0", 2)));
            writer.closeKey(*key);
        }
        const QByteArray file = fileBytes(path_);
        QVERIFY(file.startsWith("Windows Registry Editor Version 5.00\n"));
        QVERIFY(!file.contains('\r'));

        HiveRegistry reader(path_);
        const auto key = reader.openKey(HKEY_CURRENT_USER, settingsKey);
        QVERIFY(key);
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

    void unparseableFileReadsEmptyAndIsKeptAside_data()
    {
        const QByteArray key = lumoraKeyLine;
        const QByteArray good = "\"Speed\"=\"700\"\n";
        QStringEncoder utf16(QStringConverter::Utf16LE);

        QTest::addColumn<QByteArray>("file");
        QTest::newRow("no header") << key + good;
        QTest::newRow("older header") << "REGEDIT4\n\n" + key + good;
        QTest::newRow("value before a key") << header + good + key;
        QTest::newRow("key not closed") << header + key + good + "[HKEY_CURRENT_USER\\X\n";
        QTest::newRow("key deletion") << header + key + good + "[-HKEY_CURRENT_USER\\X]\n";
        QTest::newRow("empty key part") << header + key + good + "[HKEY_CURRENT_USER\\\\X]\n";
        QTest::newRow("text not closed") << header + key + good + "\"Locate\"=\"1\n";
        QTest::newRow("unknown escape") << header + key + good + "\"Locate\"=\"\\1\"\n";
        QTest::newRow("text after the value") << header + key + good + "\"Locate\"=\"1\"x\n";
        QTest::newRow("bad hex byte") << header + key + good + "\"Locate\"=hex(1):31,zz\n";
        QTest::newRow("hex byte too long") << header + key + good + "\"Locate\"=hex(1):311\n";
        QTest::newRow("dword too long") << header + key + good + "\"Locate\"=dword:000000001\n";
        QTest::newRow("continued past the end") << header + key + good + "\"Locate\"=hex:31,\\\n";
        QTest::newRow("stray line") << header + key + good + "Locate=1\n";
        QTest::newRow("not UTF-8") << header + key + good + "\"Locate\"=\"\xff\"\n";
        QTest::newRow("UTF-16 of odd length")
            << "\xFF\xFE" + QByteArray(utf16(QString::fromLatin1(header + key + good))) + 'x';
        QTest::newRow("UTF-16 without BOM")
            << QByteArray(utf16(QString::fromLatin1(header + key + good)));
        QTest::newRow("huge line")
            << header + key + good + "\"Locate\"=\"" + QByteArray(17 * 1024 * 1024, 'a') + "\"\n";
    }

    void unparseableFileReadsEmptyAndIsKeptAside()
    {
        QFETCH(QByteArray, file);
        writeFile(path_, file);
        const auto backups = [this] { return QDir(dir_->path()).entryList({ "user.reg.bad-*" }); };

        QCOMPARE(read(path_, settingsKey, "Speed"), QString());
        QVERIFY(backups().isEmpty());
        QCOMPARE(fileBytes(path_), file);

        write(path_, settingsKey, "TrayIcon", "1");
        write(path_, settingsKey, "Locate", "1");
        QCOMPARE(backups().size(), 1);
        QCOMPARE(fileBytes(dir_->filePath(backups().constFirst())), file);
        QCOMPARE(read(path_, settingsKey, "TrayIcon"), "1");
        QCOMPARE(read(path_, settingsKey, "Locate"), "1");
        QCOMPARE(read(path_, settingsKey, "Speed"), QString());
    }

    void crashWhileWritingLeavesTheOldFile()
    {
        write(path_, settingsKey, "Speed", "700");
        const QByteArray old = fileBytes(path_);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { "--crash-while-writing", path_ });
        QVERIFY(child.waitForFinished(10'000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QCOMPARE(fileBytes(path_), old);
        QCOMPARE(read(path_, settingsKey, "Speed"), "700");
        // The lock the crashed writer left behind does not block the next one.
        write(path_, settingsKey, "TrayIcon", "1");
        QCOMPARE(read(path_, settingsKey, "TrayIcon"), "1");
        QCOMPARE(read(path_, settingsKey, "Speed"), "700");
    }

    void writersKeepEachOthersValues()
    {
        // Two stores with keys open at the same time, their writes interleaved.
        HiveRegistry first(path_);
        HiveRegistry second(path_);
        const auto settings = first.createKey(HKEY_CURRENT_USER, settingsKey);
        const auto desktop = second.createKey(HKEY_CURRENT_USER, "Control Panel\\Desktop");
        QVERIFY(settings && desktop);
        QVERIFY(first.setValue(*settings, "Speed", RegistryApi::REG_SZ, QByteArray("700\0", 4)));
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
            children.back()->start(QCoreApplication::applicationFilePath(),
                { "--write-values", path_, QString("w%1-").arg(w), QString::number(count) });
        }
        for (const auto& child : children) {
            QVERIFY(child->waitForFinished(60'000));
            QCOMPARE(child->exitStatus(), QProcess::NormalExit);
            QCOMPARE(child->exitCode(), 0);
        }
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
    QString path_;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--write-values")
        return writeValues(args[2], args[3], args[4].toInt());
    if (args.size() == 3 && args[1] == "--crash-while-writing")
        return crashWhileWriting(args[2]);
    TestHiveRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hive_registry.moc"
