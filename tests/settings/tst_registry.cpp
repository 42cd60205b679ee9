// SPDX-License-Identifier: GPL-2.0-or-later
// The settings store over a real hive file: what reads back, what is stored, and that reads
// see the file as it is at that moment.

#include "app/settings/Registry.h"
#include "app/settings/hive_format.h"
#include "app/settings/hive_registry.h"
#include "tests/support/permissions.h"
#include "tests/support/test_files.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Registry;

namespace {

// Starts the hive files the tests write by hand. A file the store creates itself has to begin with
// the same bytes, as writeCreatesFolderKeyAndParents spells out.
constexpr char header[] = "Windows Registry Editor Version 5.00\n\n";
// Has to name the same key as settingsKey, which the cases read through. If the two drifted apart,
// rows expecting an empty string would still pass.
constexpr char lumoraKeyLine[] = "[HKEY_CURRENT_USER\\Software\\Lumora Viewer]\n";

} // namespace

// Qt Test runs each slot once, or once per row where a slot of the same name ending in _data
// supplies rows, and calls init() before each run. So no case sees a hive left by another.
class TestRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // emplace() destroys the previous QTemporaryDir, which deletes its folder, before it makes
        // a new one.
        dir_.emplace();
        // Only the temporary directory exists at this point, neither "config" nor the folder below
        // it. The cases on what reading and writing create depend on that.
        path_ = dir_->filePath("config/lumora-viewer/user.reg");
    }

    void readsOnlyTextValues_data()
    {
        QTest::addColumn<QByteArray>("valueLine");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray(R"("TrayIcon"="1")") << "1";
        QTest::newRow("text with escapes")
            << QByteArray("\"TrayIcon\"=\"C:\\\\Bilder \\\"neu\\\"\"") << "C:\\Bilder \"neu\"";
        QTest::newRow("one byte 1, no NUL") << QByteArray(R"("TrayIcon"=hex(1):31)") << "1";
        // The bytes are '1', NUL, '2', NUL. The result is "1", not the "12" that two-byte
        // characters would give.
        QTest::newRow("inner NUL cuts") << QByteArray(R"("TrayIcon"=hex(1):31,00,32,00)") << "1";
        QTest::newRow("NUL only") << QByteArray(R"("TrayIcon"="")") << "";
        QTest::newRow("no bytes at all") << QByteArray(R"("TrayIcon"=hex(1):)") << "";
        // Same bytes as the text "1" with its NUL, so only the type can make the result empty.
        QTest::newRow("REG_EXPAND_SZ") << QByteArray(R"("TrayIcon"=hex(2):31,00)") << "";
        QTest::newRow("REG_DWORD") << QByteArray(R"("TrayIcon"=dword:00000001)") << "";
        QTest::newRow("REG_BINARY") << QByteArray(R"("TrayIcon"=hex:31,00)") << "";
        QTest::newRow("other value only") << QByteArray(R"("Speed"="1")") << "";
    }

    void readsOnlyTextValues()
    {
        QFETCH(QByteArray, valueLine);
        QFETCH(QString, expected);
        // The QByteArray in the middle is needed: two plain char arrays cannot be joined with +.
        writeFile(path_, header + QByteArray(lumoraKeyLine) + valueLine + '\n');
        HiveRegistry hive(path_);
        // QString counts null and empty as equal, so a row expecting "" does not tell a missing
        // value from an empty one.
        QCOMPARE(ReadRegString(hive, HKEY_CURRENT_USER, settingsKey, "TrayIcon"), expected);
    }

    void storesTextAsGiven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("flag on") << "1";
        QTest::newRow("1 and a blank") << "1 ";
        QTest::newRow("0 and 1") << "01";
        QTest::newRow("true") << "true";
        QTest::newRow("empty") << "";
        QTest::newRow("path beyond ASCII") << QString::fromUtf8("/home/jürgen/Bilder/東京 – 2024");
        // The text ends in a backslash. Written unescaped, it would swallow the closing quote of
        // the value's line.
        QTest::newRow("backslashes and quotes") << "C:\\\"x\"\\";
    }

    void storesTextAsGiven()
    {
        QFETCH(QString, text);
        // Writer and reader are separate objects that share only the path, so the text has to
        // travel through the file.
        HiveRegistry writer(path_);
        WriteRegString(writer, HKEY_CURRENT_USER, settingsKey, "AutoJump", text);

        // A value of type REG_SZ holding the UTF-8 bytes and one NUL, read back as given.
        HiveRegistry reader(path_);
        const auto key = reader.openKey(HKEY_CURRENT_USER, settingsKey);
        QVERIFY(key);
        const auto probe = reader.queryValue(*key, "AutoJump", {});
        // Closed before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the key open.
        reader.closeKey(*key);
        QCOMPARE(probe.status, RegistryApi::ERROR_SUCCESS);
        QCOMPARE(probe.type, RegistryApi::REG_SZ);
        // Counts bytes, not characters: the path beyond ASCII has 29 characters but 36 bytes in
        // UTF-8, so its size is 37. Empty text gives 1, the NUL alone.
        QCOMPARE(probe.size, quint32(text.toUtf8().size() + 1));
        QCOMPARE(ReadRegString(reader, HKEY_CURRENT_USER, settingsKey, "AutoJump"), text);
    }

    void readNeverCreates()
    {
        HiveRegistry hive(path_);
        QCOMPARE(ReadRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed"), QString());
        QVERIFY(!QFileInfo::exists(QFileInfo(path_).absolutePath()));

        const QByteArray other
            = header + QByteArray("[HKEY_CURRENT_USER\\Software\\Other]\n\"Speed\"=\"700\"\n");
        writeFile(path_, other);
        QCOMPARE(ReadRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed"), QString());
        QCOMPARE(fileBytes(path_), other);
        // Hidden files are listed too, so a leftover whose name starts with a dot would also fail
        // the case.
        QCOMPARE(QDir(QFileInfo(path_).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList { "user.reg" });
        QVERIFY(!hive.openKey(HKEY_CURRENT_USER, settingsKey));
    }

    void writeCreatesFolderKeyAndParents()
    {
        HiveRegistry hive(path_);
        WriteRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed", "700");
        QCOMPARE(fileBytes(path_),
            QByteArray("Windows Registry Editor Version 5.00\n"
                       "\n"
                       "[HKEY_CURRENT_USER\\Software]\n"
                       "\n"
                       "[HKEY_CURRENT_USER\\Software\\Lumora Viewer]\n"
                       "\"Speed\"=\"700\"\n"
                       "\n"));
    }

    void namesIgnoreCase()
    {
        HiveRegistry hive(path_);
        WriteRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed", "700");
        QCOMPARE(ReadRegString(hive, HKEY_CURRENT_USER, "software\\LUMORA viewer", "SPEED"), "700");

        WriteRegString(hive, HKEY_CURRENT_USER, "SOFTWARE\\lumora Viewer", "speed", "300");
        QCOMPARE(ReadRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed"), "300");
        const QByteArray text = fileBytes(path_);
        // One section for Software and one for the key below it. A third would mean that the other
        // spelling had made a second key.
        QCOMPARE(text.count("[HKEY_CURRENT_USER"), 2);
        // The mark =" appears once for each text value, so a count of 1 shows that 300 replaced
        // 700 instead of joining it.
        QCOMPARE(text.count("=\""), 1);
    }

    void seesChangesOfOtherPrograms()
    {
        HiveRegistry hive(path_);
        WriteRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed", "700");
        // Gives this object the chance to keep 700 in memory. The same object must still return
        // 3500 after the file is rewritten behind its back.
        QCOMPARE(ReadRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed"), "700");
        writeFile(path_, header + QByteArray(lumoraKeyLine) + "\"Speed\"=\"3500\"\n");
        QCOMPARE(ReadRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed"), "3500");
    }

    void failedWriteIsToldAndChangesNothing_data()
    {
        // The text also selects the branch in the test body, so both places must be changed
        // together. Empty marks the one row where the write succeeds.
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("nothing in the way") << "";
        QTest::newRow("the hive's folder is a file") << "folder is a file";
        QTest::newRow("the hive is a FIFO") << "fifo";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("key there, value too large for the hive") << "too large";
    }
    void failedWriteIsToldAndChangesNothing()
    {
        QFETCH(QString, obstacle);
        const QString folder = QFileInfo(path_).absolutePath();
        // Makes only the parent, so that the folder's own name stays free to become a file or a
        // directory.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        // Stays empty where there is no earlier hive to preserve. The checks at the end use that
        // to choose the expected value.
        QByteArray before;
        std::optional<ModeBitsHold> hold; // even root cannot write into the read-only folder
        if (obstacle == "folder is a file") {
            writeFile(folder, "not a folder");
        } else if (obstacle == "fifo") {
            QVERIFY(QDir().mkpath(folder));
            // Opening a FIFO for reading normally blocks until a writer comes, so this row also
            // shows that neither the write nor the later read hangs.
            QCOMPARE(::mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
        } else if (obstacle == "read-only") {
            hold.emplace();
            writeFile(path_, header + QByteArray(lumoraKeyLine) + "\"Speed\"=\"700\"\n");
            before = fileBytes(path_);
            // Without write permission on the folder, files in it can still be opened, but none
            // can be created, renamed or removed.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        QString text = "300";
        if (obstacle == "too large") {
            // The key is there, so only storing the value can fail.
            writeFile(path_, header + QByteArray(lumoraKeyLine) + "\"Speed\"=\"700\"\n");
            before = fileBytes(path_);
            // Each 'x' is one byte, so the value alone fills the limit and the header and key line
            // push the file over it.
            text = QString(maxHiveFileSize, 'x');
        }
        HiveRegistry hive(path_);
        const bool stored = TryWriteRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed", text);
        // Restored before the checks: a failing one returns early, and the temporary directory
        // could not then delete the file inside.
        if (obstacle == "read-only")
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(stored, obstacle.isEmpty());
        // Expects 300 after a successful write, nothing where no hive could be read, and otherwise
        // the 700 that was there before.
        QCOMPARE(ReadRegString(hive, HKEY_CURRENT_USER, settingsKey, "Speed"),
            obstacle.isEmpty()     ? "300"
                : before.isEmpty() ? ""
                                   : "700");
        if (obstacle == "folder is a file")
            QCOMPARE(fileBytes(folder), QByteArray("not a folder"));
        else if (!before.isEmpty())
            QCOMPARE(fileBytes(path_), before);
    }

    void plainCallsUseTheUsersHive()
    {
        // The calls below name no hive, so the one they use has to come from this home.
        const TestHome home;
        WriteRegString(HKEY_CURRENT_USER, settingsKey, "CopyPath", "/srv/pictures");
        QVERIFY(QFileInfo::exists(home.configHome() + "/lumora-viewer/user.reg"));
        QCOMPARE(ReadRegString(HKEY_CURRENT_USER, settingsKey, "CopyPath"), "/srv/pictures");
    }

    // Several values read at once give each what a read of its own gives, in the order asked.
    void readsSeveralValuesAtOnce_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::addColumn<QStringList>("expected");
        // The file's order differs from the order asked, AutoJump, Speed, TrayIcon, so returning
        // values in file order would fail.
        QTest::newRow("all there") << header + QByteArray(lumoraKeyLine)
                + "\"TrayIcon\"=\"1\"\n\"AutoJump\"=\"/srv/a\"\n\"Speed\"=\"700\"\n"
                                   << QStringList { "/srv/a", "700", "1" };
        // AutoJump is missing and Speed is a number. Both must keep an empty place in the list, or
        // "1" would move to the front.
        QTest::newRow("one missing, one of another type")
            << header + QByteArray(lumoraKeyLine) + "\"Speed\"=dword:00000001\n\"TrayIcon\"=\"1\"\n"
            << QStringList { "", "", "1" };
        QTest::newRow("another key only")
            << header + QByteArray("[HKEY_CURRENT_USER\\Software\\Other]\n\"Speed\"=\"700\"\n")
            << QStringList { "", "", "" };
        QTest::newRow("no file") << QByteArray() << QStringList { "", "", "" };
    }
    void readsSeveralValuesAtOnce()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        const TestHome home;
        // Skipped for the "no file" row, since writing empty bytes would still create a file.
        if (!file.isEmpty())
            writeFile(home.configHome() + "/lumora-viewer/user.reg", file);
        const QStringList names { "AutoJump", "Speed", "TrayIcon" };
        QCOMPARE(ReadRegStrings(HKEY_CURRENT_USER, settingsKey, names), expected);
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(ReadRegString(HKEY_CURRENT_USER, settingsKey, names[i]), expected[i]);
    }

private:
    std::optional<QTemporaryDir> dir_;
    QString path_;
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
