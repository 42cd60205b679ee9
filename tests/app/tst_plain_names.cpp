// SPDX-License-Identifier: GPL-2.0-or-later
// Names of files and folders are shown as they stand in every label and message box, never
// read as markup: "<b>x.bmp" does not turn bold and "<font color=white>x.bmp" does not vanish.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/Form1.h"
#include "app/forms/confirm.h"
#include "app/forms/messages.h"
#include "desktop/Form2.h"
#include "fileops/Form10.h"
#include "slideshow/Form6.h"
#include "tests/support/window_test.h"

namespace {

// How a label or box shows a text: its format, and whether the text holds the name.
struct Shown
{
    bool found = false;
    Qt::TextFormat format = Qt::AutoText;
};

Shown shownIn(const QLabel* label, const QString& name)
{
    return { label && label->text().contains(name), label ? label->textFormat() : Qt::AutoText };
}

// Opens a real message box through `open` and reads the label that holds the name.
Shown inModalBox(const std::function<void()>& open, const QString& name)
{
    Shown shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->text().contains(name))
                shown = shownIn(label, name);
        box->done(QMessageBox::No);
    });
    open();
    return shown;
}

using Place = std::function<Shown(WindowTest&, const QString& name)>;

// Each place that shows a name, given a file or folder of that name in the working folder.
const QList<std::pair<const char*, Place>> places {
    { "message box",
        [](WindowTest&, const QString& name) {
            return inModalBox(
                [&] {
                    forms::DialogMessageService().show(
                        "Cannot open " + name, forms::MsgIcon::Critical, "Lumora Viewer");
                },
                name);
        } },
    { "trash question",
        [](WindowTest&, const QString& name) {
            return inModalBox(
                [&] { forms::DialogConfirmation().confirm("Move " + name + "?", "Delete"); }, name);
        } },
    { "Form10's destination",
        [](WindowTest& t, const QString& name) {
            QDir(t.work.path()).mkdir(name);
            t.setSetting("CopyPath", t.work.filePath(name));
            Form1& w = t.start();
            w.selectfolder_Click();
            return shownIn(w.form10()->Label1, name);
        } },
    { "Form2's default folder",
        [](WindowTest& t, const QString& name) {
            QDir(t.work.path()).mkdir(name);
            t.setSetting("AutoJump", t.work.filePath(name));
            Form1& w = t.start();
            w.showForm2();
            return shownIn(w.form2()->Label4, name);
        } },
    { "Form6's location",
        [](WindowTest& t, const QString& name) {
            t.writePicture(name, { 20, 10 }, "BMP");
            Form1& w = t.start();
            w.show();
            w.FullScreen_Click();
            w.Timer2_Timer();
            return shownIn(w.form6()->Label1, name);
        } },
};

} // namespace

class PlainNamesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesAreNotMarkup_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("name");
        for (int i = 0; i < places.size(); ++i)
            for (const QString name : { "<b>x.bmp", "<font color=white>x.bmp" })
                QTest::addRow("%s: %s", places[i].first, qPrintable(name)) << i << name;
    }
    void namesAreNotMarkup()
    {
        QFETCH(int, place);
        QFETCH(QString, name);
        WindowTest t;
        const Shown shown = places[place].second(t, name);
        QVERIFY2(shown.found, "no label holds the name");
        QCOMPARE(shown.format, Qt::PlainText);
    }
};

QTEST_MAIN(PlainNamesTest)
#include "tst_plain_names.moc"
