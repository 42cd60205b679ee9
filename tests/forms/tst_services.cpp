// The service registry: services put in place for a while, and put back afterwards.
#include <QTest>

#include "app/forms/clipboard.h"
#include "app/forms/messages.h"
#include "app/forms/services.h"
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
};

QTEST_MAIN(ServicesTest)
#include "tst_services.moc"
