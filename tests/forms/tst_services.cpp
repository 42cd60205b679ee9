// The service registry: services put in place for a while, and put back afterwards.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>

#include "app/forms/clipboard.h"
#include "app/forms/messages.h"
#include "app/forms/services.h"
#include "app/platform/launcher.h"
#include "tests/support/window_test.h"

namespace {

class MemoryClipboard : public forms::ClipboardService
{
public:
    bool hasBitmap() const override { return !image_.isNull(); }
    QImage bitmap() const override { return image_; }
    void setBitmap(const QImage& image) override { image_ = image; }

private:
    QImage image_;
};

QStringList texts(const QList<ShownMessage>& shown)
{
    QStringList result;
    for (const ShownMessage& m : shown)
        result << m.caption + ": " + m.text;
    return result;
}

} // namespace

class ServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scopesNestAndPutBack()
    {
        forms::MessageService* const real = &forms::services().messages();
        QList<ShownMessage> outer, inner;
        {
            const forms::ScopedService<forms::MessageService> a(
                std::make_unique<RecordingMessages>(outer));
            {
                const forms::ScopedService<forms::MessageService> b(
                    std::make_unique<RecordingMessages>(inner));
                forms::MsgBox("first", forms::MsgIcon::None);
            }
            forms::MsgBox("second", forms::MsgIcon::Critical, "Lumora Viewer");
        }
        QCOMPARE(texts(inner), QStringList { "Lumora Viewer 99: first" });
        QCOMPARE(texts(outer), QStringList { "Lumora Viewer: second" });
        QCOMPARE(&forms::services().messages(), real);
    }

    void clipboardReplaced()
    {
        forms::ClipboardService* const real = &forms::services().clipboard();
        {
            const forms::ScopedService<forms::ClipboardService> scope(
                std::make_unique<MemoryClipboard>());
            QVERIFY(&forms::services().clipboard() != real);
            QVERIFY(!forms::services().clipboard().hasBitmap());
            forms::services().clipboard().setBitmap(QImage(3, 2, QImage::Format_RGB32));
            QCOMPARE(forms::services().clipboard().bitmap().size(), QSize(3, 2));
        }
        QCOMPARE(&forms::services().clipboard(), real);
    }

    void windowTestLeavesNothingInstalled()
    {
        forms::ServiceRegistry& s = forms::services();
        forms::MessageService* const messages = &s.messages();
        forms::ProgramService* const program = &s.program();
        forms::DriveTable* const drives = &s.drives();
        forms::ScreenService* const screen = &s.screen();
        {
            WindowTest t;
            t.setScreen({ 640, 480 });
            t.start();
            QVERIFY(&s.messages() != messages && &s.program() != program);
        }
        QCOMPARE(&s.messages(), messages);
        QCOMPARE(&s.program(), program);
        QCOMPARE(&s.drives(), drives);
        QCOMPARE(&s.screen(), screen);
    }

    void launcherHandsOverOneArgumentAndGoesOn()
    {
        // A stand-in xdg-open first on PATH notes its folder and arguments, and takes its time.
        QTemporaryDir bin;
        const QString log = bin.filePath("log");
        writeScript(bin.filePath("xdg-open"),
            "#!/bin/sh\npwd > \"" + log + ".tmp\"\nprintf '%s\\n' \"$#\" \"$@\" >> \"" + log
                + ".tmp\"\nsleep 2\nmv \"" + log + ".tmp\" \"" + log + "\"\n");
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
        QElapsedTimer started;
        started.start();
        const QString address = "https://example.org/a b?x=1&y='2';$(true)";
        forms::XdgOpenLauncher().open(address, QCoreApplication::applicationDirPath());
        const qint64 returnedAfter = started.elapsed();
        qputenv("PATH", oldPath);
        QVERIFY2(returnedAfter < 1500, "the launcher waited for xdg-open");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), 10000);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // Run in the program's folder, with the address as its one argument.
        QCOMPARE(
            lines.mid(0, 3), QStringList({ QCoreApplication::applicationDirPath(), "1", address }));
    }

private:
    static void writeScript(const QString& path, const QString& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
    }
};

QTEST_MAIN(ServicesTest)
#include "tst_services.moc"
