// SPDX-License-Identifier: GPL-2.0-or-later
// End to end, with the program installed into a temporary prefix: `lumora-viewer FILE` shows
// the picture, a later start hands its file or folder to the running copy, which shows it and
// comes back to the front, and a path that does not exist is reported before the usual start.
// Every window carries the program's icon and the class its desktop entry names.

#include "tests/e2e/xharness.h"
#include "tests/support/e2e.h"
#include "tests/support/testhome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTest>

#include <optional>

namespace {

using e2e::anyWindow;
using e2e::messageBox;
using e2e::timeoutMs;
using e2e::titlePrefix;

} // namespace

class E2eOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prefix_.isValid());
        QProcess install;
        install.start(LUMORA_CMAKE, { "--install", LUMORA_BUILD_DIR, "--prefix", prefix_.path() });
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        viewer_ = prefix_.path() + "/bin/lumora-viewer";
        const QString error = session_.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void cleanupTestCase() { session_.stop(); }

    void fileThenHandedOver_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("second start with a file, relative to its folder") << false;
        QTest::newRow("second start with a folder") << true;
    }
    void fileThenHandedOver()
    {
        QFETCH(bool, folder);
        TestHome home;
        const QString pictures = home.path() + "/Pictures été";
        const QString others = home.path() + "/other pictures";
        QVERIFY(QDir().mkpath(pictures) && QDir().mkpath(others));
        const QString metafile = pictures + "/some.emf";
        QVERIFY(QFile::copy(METAFILE_FIXTURES "/frame.emf", metafile));
        QImage photo(320, 200, QImage::Format_RGB32);
        photo.fill(QColor(40, 90, 160));
        QVERIFY(photo.save(others + "/other.jpg"));

        // Started from elsewhere, as a file manager starts it.
        auto first = session_.launch(viewer_, { metafile }, home.path());
        const std::optional<XWindowId> main = waitForTitle(*first, titlePrefix + metafile);
        QVERIFY2(main, qPrintable(lastTitle_));
        QVERIFY2(hasOurIconAndClass(*main), "the main window lacks the icon or the class");

        // Minimised, so that coming back to the front can be seen.
        QVERIFY(
            session_.runTool("xdotool", { "windowminimize", "--sync", QString::number(*main) }));
        QTRY_VERIFY_WITH_TIMEOUT(session_.windows(first->pid(), anyWindow).empty(), timeoutMs);

        const QString shown = folder ? others : others + "/other.jpg";
        auto second = session_.launch(viewer_, { folder ? others : "other.jpg" }, others);
        QVERIFY2(second->waitForExit(timeoutMs), "the second start did not end");
        QCOMPARE(second->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->process().exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(
            session_.windowName(*main), std::optional(titlePrefix + shown), timeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            session_.windows(first->pid(), anyWindow), std::vector { *main }, timeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            session_.runTool("xdotool", { "getactivewindow" }).value_or(QString()).trimmed(),
            QString::number(*main), timeoutMs);
        QVERIFY(first->isRunning());
    }

    void missingPathIsReported()
    {
        TestHome home;
        const QString working = home.path() + "/Pictures été";
        QVERIFY(QDir().mkpath(working));
        auto viewer = session_.launch(viewer_, { home.path() + "/gone.jpg" }, working);
        const auto boxes = session_.waitForWindows(viewer->pid(), messageBox, timeoutMs);
        QCOMPARE(boxes.size(), size_t(1));
        QVERIFY2(hasOurIconAndClass(boxes.front()), "the message box lacks the icon or the class");
        QVERIFY(session_.pressKeys(boxes.front(), { "Return" }));
        // Then the usual start, in the working folder.
        QVERIFY2(waitForTitle(*viewer, titlePrefix + working), qPrintable(lastTitle_));
    }

private:
    // The window of `program` whose title becomes `title`.
    std::optional<XWindowId> waitForTitle(const XProgram& program, const QString& title)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (program.isRunning() && !deadline.hasExpired()) {
            for (const XWindowId id : session_.windows(program.pid(), anyWindow)) {
                lastTitle_ = session_.windowName(id).value_or(QString());
                if (lastTitle_ == title)
                    return id;
            }
            QTest::qWait(50);
        }
        return std::nullopt;
    }

    // The window's icon is ours (light blue on black, in every size it carries) and its class
    // is the one the desktop entry names.
    bool hasOurIconAndClass(XWindowId window) const
    {
        const QString id = QString::number(window);
        const auto wmClass = session_.runTool("xprop", { "-id", id, "WM_CLASS" });
        if (!wmClass || !wmClass->trimmed().endsWith(", \"lumora-viewer\""))
            return false;
        // As plain numbers: width, height and ARGB pixels, for each size in turn.
        const auto icon
            = session_.runTool("xprop", { "-id", id, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON" });
        if (!icon || !icon->contains('='))
            return false;
        const QStringList numbers = icon->section('=', 1).split(',', Qt::SkipEmptyParts);
        qsizetype opaque = 0, black = 0, lightBlue = 0;
        for (qsizetype at = 0; at + 1 < numbers.size();) {
            const qsizetype pixels = numbers[at].toLongLong() * numbers[at + 1].toLongLong();
            for (qsizetype i = at + 2; i < at + 2 + pixels && i < numbers.size(); ++i) {
                const quint32 argb = numbers[i].trimmed().toUInt();
                opaque += (argb >> 24) == 0xff;
                black += argb == 0xff000000u;
                lightBlue += argb == 0xff66ccffu;
            }
            at += 2 + pixels;
        }
        return opaque > 0 && black > opaque / 4 && lightBlue > opaque / 10;
    }

    XSession session_;
    QTemporaryDir prefix_;
    QString viewer_;
    QString lastTitle_;
};

QTEST_GUILESS_MAIN(E2eOpen)
#include "tst_e2e_open.moc"
