#include <QClipboard>
#include <QGuiApplication>
// File and clipboard services on real files: copy, make folder, length, clipboard bitmap.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/forms/clipboard.h"
#include "app/forms/error.h"
#include "app/forms/files.h"
#include "app/forms/native_name.h"
#include "app/forms/regular_file.h"
#include "tests/support/test_files.h"

class FilesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void copyReplacesTarget()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.bmp"), "new picture");
        writeFile(dir.filePath("b.bmp"), "old");
        forms::copyFile(dir.filePath("a.bmp"), dir.filePath("b.bmp"));
        QCOMPARE(fileBytes(dir.filePath("b.bmp")), QByteArray("new picture"));
        forms::copyFile(dir.filePath("a.bmp"), dir.filePath("c.bmp"));
        QCOMPARE(fileBytes(dir.filePath("c.bmp")), QByteArray("new picture"));
    }

    void copyFailuresKeepTarget_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("readOnlyTarget");
        QTest::newRow("source and target one file") << "a.bmp"
                                                    << "a.bmp" << false;
        QTest::newRow("the same file by another path") << "a.bmp"
                                                       << "./sub/../a.bmp" << false;
        QTest::newRow("source missing") << "gone.bmp"
                                        << "b.bmp" << false;
        QTest::newRow("source is a folder") << "sub"
                                            << "b.bmp" << false;
        QTest::newRow("target read-only") << "a.bmp"
                                          << "b.bmp" << true;
        QTest::newRow("target folder missing") << "a.bmp"
                                               << "nowhere/b.bmp" << false;
    }
    void copyFailuresKeepTarget()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, readOnlyTarget);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("sub");
        writeFile(dir.filePath("a.bmp"), "picture");
        writeFile(dir.filePath("b.bmp"), "kept");
        if (readOnlyTarget)
            QFile::setPermissions(dir.filePath("b.bmp"), QFile::ReadOwner | QFile::ReadUser);
        QVERIFY_THROWS_EXCEPTION(
            forms::Error, forms::copyFile(dir.filePath(source), dir.filePath(target)));
        QCOMPARE(fileBytes(dir.filePath("a.bmp")), QByteArray("picture"));
        QCOMPARE(fileBytes(dir.filePath("b.bmp")), QByteArray("kept"));
    }

    void makeFolder()
    {
        QTemporaryDir dir;
        forms::makeFolder(dir.filePath("Temp"));
        QVERIFY(QFileInfo(dir.filePath("Temp")).isDir());
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::makeFolder(dir.filePath("Temp")));
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::makeFolder(dir.filePath("no/such")));
    }

    void lengthAndDate()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a"), QByteArray(300, 'x'));
        QCOMPARE(forms::fileLength(dir.filePath("a")), 300);
        QVERIFY(forms::fileDateTime(dir.filePath("a")).isValid());
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::fileLength(dir.filePath("gone")));
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::fileDateTime(dir.filePath("gone")));
    }

    void namesThatAreNotUtf8()
    {
        // Each service reaches the file by the bytes of its name ("é" as Latin-1 0xE9).
        QTemporaryDir dir;
        const QString folder = forms::nameFromNative(forms::nativePath(dir.path()));
        const QString source = folder + forms::nameFromNative("/caf\xe9.bmp");
        const QString target = folder + forms::nameFromNative("/d\xe9j\xe0/caf\xe9.bmp");
        writeFile(dir.filePath("plain.bmp"), QByteArray(300, 'x'));
        QCOMPARE(::rename(QFile::encodeName(dir.filePath("plain.bmp")).constData(),
                     forms::nativePath(source).constData()),
            0);
        QCOMPARE(forms::fileLength(source), 300);
        QVERIFY(forms::fileDateTime(source).isValid());
        forms::makeFolder(QFileInfo(target).path());
        forms::copyFile(source, target);
        QFile copy;
        forms::openRegularFile(copy, target);
        QCOMPARE(copy.readAll(), QByteArray(300, 'x'));
        QVERIFY_THROWS_EXCEPTION(forms::Error, forms::copyFile(target, target));
    }

    void clipboardHoldsBitmapsOnly()
    {
        forms::DesktopClipboard clipboard;
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard.setBitmap(image);
        QVERIFY(clipboard.hasBitmap());
        QCOMPARE(clipboard.bitmap().size(), QSize(30, 20));
        QGuiApplication::clipboard()->setText("just text");
        QVERIFY(!clipboard.hasBitmap());
    }
};

QTEST_MAIN(FilesTest)
#include "tst_files.moc"
