// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures prepared ahead on worker threads: handed out while the file is unchanged, never
// once it changed, and held within their memory budget.

#include "app/forms/error.h"
#include "app/picture/picture.h"
#include "app/picture/picture_preparer.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using forms::PicturePreparer;

namespace {

const QSize bound(449, 385);

void writeBitmap(const QString& path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "BMP"));
}

// Puts the modified time of `path` back to what it was, as a copy that keeps times would.
void restoreModified(const QString& path, const struct stat& before)
{
    const timespec times[2] = { before.st_atim, before.st_mtim };
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

class PreparerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handsOutWhatItPrepared()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.bmp"), b = dir.filePath("b.bmp");
        writeBitmap(a, QSize(60, 40), Qt::red);
        writeBitmap(b, QSize(30, 90), Qt::blue);
        PicturePreparer preparer;
        preparer.prepare(a, bound);
        preparer.prepare(b, bound);
        const auto pa = preparer.take(a, bound); // waits for the decode under way
        const auto pb = preparer.take(b, bound);
        QVERIFY(pa && pb);
        QCOMPARE(pa->size(), QSize(60, 40));
        QCOMPARE(pb->size(), QSize(30, 90));
        QVERIFY(!preparer.take(a, QSize())); // prepared for another size only
        QVERIFY(!preparer.take(dir.filePath("never.bmp"), bound));
    }

    // A file changed between preparing and taking is never handed out, however alike the
    // new one looks from outside.
    void neverHandsOutAChangedFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("replaced by another file") << "replace";
        QTest::newRow("rewritten in place, same size and time") << "rewrite";
        QTest::newRow("removed") << "remove";
    }
    void neverHandsOutAChangedFile()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.bmp");
        writeBitmap(path, QSize(60, 40), Qt::red);
        struct stat before
        { };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        PicturePreparer preparer;
        preparer.prepare(path, bound);
        preparer.waitForDone();

        if (change == "replace") {
            const QString other = dir.filePath("other.bmp");
            writeBitmap(other, QSize(60, 40), Qt::green);
            restoreModified(other, before);
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(other, path));
        } else if (change == "rewrite") {
            QTest::qWait(20); // the change time moves on
            writeBitmap(path, QSize(60, 40), Qt::green);
            restoreModified(path, before);
        } else {
            QVERIFY(QFile::remove(path));
        }
        QVERIFY(!preparer.take(path, bound));
    }

    // A prepared picture holds just what covers its bound: any drawing within the bound needs
    // no decode of its own, and no more memory is held than that.
    void keepsWhatItsBoundNeeds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("wide.bmp");
        writeBitmap(path, QSize(1200, 600), Qt::red);
        PicturePreparer preparer;
        const forms::Picture picture = preparer.load(path, bound);
        QCOMPARE(picture.size(), QSize(1200, 600));
        QCOMPARE(picture.memoryBytes(), qint64(770) * 385 * 4); // covers 449 x 385
        const quint64 decodes = forms::decodeCount();
        QCOMPARE(picture.render(QSize(449, 225)).size(), QSize(449, 225)); // auto-fitted
        QCOMPARE(picture.render(bound).size(), bound); // stretched
        QCOMPARE(forms::decodeCount(), decodes);
    }

    // A narrow picture is shrunk a band of rows at a time: the result is the picture shrunk
    // whole, every band in its place (a smooth picture, so that only a fault shows).
    void shrinksANarrowPictureWithoutSeams()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("indexed.bmp");
        QImage indexed(1100, 1300, QImage::Format_Indexed8);
        QList<QRgb> palette;
        for (int i = 0; i < 256; ++i)
            palette << qRgb(i, 255 - i, i / 2);
        indexed.setColorTable(palette);
        for (int y = 0; y < indexed.height(); ++y)
            for (int x = 0; x < indexed.width(); ++x)
                indexed.setPixel(x, y, uint((x + 2 * y) * 255 / 3700));
        QVERIFY(indexed.save(path, "BMP"));
        PicturePreparer preparer;
        const forms::Picture picture = preparer.load(path, bound);
        const QSize cover(449, 531); // covers 449 x 385
        QCOMPARE(picture.memoryBytes(), qint64(cover.width()) * cover.height() * 4);
        const QImage shrunk = picture.render(cover);
        const QImage whole = QImage(path)
                                 .convertToFormat(QImage::Format_RGB32)
                                 .scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int worst = 0;
        for (int y = 0; y < cover.height(); ++y)
            for (int x = 0; x < cover.width(); ++x) {
                const QRgb a = shrunk.pixel(x, y), b = whole.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)),
                    std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
            }
        QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    }

    // Decodes ahead reserve from the budget of decodes in flight: one costing more than the
    // budget's ahead share is never started (its click decodes it), and each gives its memory
    // back.
    void preparesAheadOnlyWithinItsShare_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("ahead");
        // A budget of 8 MB: the share is 1 MB.
        QTest::newRow("200 x 200: 160 KB") << QSize(200, 200) << true;
        QTest::newRow("1000 x 1000: 4 MB") << QSize(1000, 1000) << false;
    }
    void preparesAheadOnlyWithinItsShare()
    {
        QFETCH(QSize, size);
        QFETCH(bool, ahead);
        QTemporaryDir dir;
        // A PNG, decoded whole whatever the size asked for (a bitmap is reduced as it decodes).
        const QString path = dir.filePath("p.png");
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path, "PNG"));
        const forms::MemoryBudget memory(8LL << 20);
        PicturePreparer preparer(64LL << 20, 2, memory);
        const QSize small(100, 100);
        const quint64 before = forms::decodeCount();
        preparer.prepare(path, small);
        preparer.waitForDone();
        QCOMPARE(forms::decodeCount() - before, ahead ? 1U : 0U);
        QCOMPARE(preparer.take(path, small).has_value(), ahead);
        QCOMPARE(preparer.load(path, small).size(), size); // shown all the same
        QCOMPARE(memory.reserved(), 0);
    }

    // A file that changes while it is being decoded may have given a mix of both contents:
    // the picture is shown this once but not kept. The change comes from a thread that waits
    // for the decode to open the file.
    void fileChangedDuringItsDecodeIsNotKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("changing.bmp");
        writeBitmap(path, QSize(3000, 3000), Qt::red);
        const QByteArray file = QFile::encodeName(path);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, file.constData(), IN_OPEN) >= 0);
        bool changed = false;
        std::thread changer([&] {
            inotify_event event {};
            if (::read(watch, &event, sizeof event) > 0)
                changed = ::chmod(file.constData(), 0640) == 0; // a new change time
        });
        PicturePreparer preparer;
        const forms::Picture picture = preparer.load(path, bound);
        changer.join();
        ::close(watch);
        QVERIFY(changed);
        QCOMPARE(picture.size(), QSize(3000, 3000));
        QCOMPARE(preparer.bytesHeld(), 0);
        QVERIFY(!preparer.take(path, bound));
    }

    void failedDecodeIsNotKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("text.bmp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        PicturePreparer preparer;
        preparer.prepare(path, bound);
        QVERIFY(!preparer.take(path, bound));
    }

    // A picture about to be shown is decoded once, on a thread: the load after the wait takes
    // the picture, or reports the failure as it was (a picture refused for its size as such),
    // without decoding again.
    void showsWhatItDecodedToShow_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a 60 x 40 bitmap
        QTest::addColumn<QString>("failure"); // "", "error" or "too large"
        QTest::addColumn<int>("decodes");
        QTest::newRow("a picture") << QByteArray() << "" << 1;
        QTest::newRow("not a picture") << QByteArray("not a picture") << "error" << 0;
        QFile frame(PICTURE_FIXTURES_DIR "/metafile/frame.emf");
        QVERIFY(frame.open(QIODevice::ReadOnly));
        QTest::newRow("a metafile cut short") << frame.read(120) << "error" << 1;
        // A bitmap's headers claiming 17000 x 17000 pixels of 24 bits.
        QByteArray huge = QByteArray::fromHex("424d36000000000000003600000028000000684200006842"
                                              "0000010018000000000000000000000000000000000000"
                                              "00000000000000"); // a whole 40-byte header
        QTest::newRow("too many pixels") << huge << "too large" << 0;
    }
    void showsWhatItDecodedToShow()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, failure);
        QFETCH(int, decodes);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.bmp");
        if (content.isEmpty()) {
            writeBitmap(path, QSize(60, 40), Qt::red);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        PicturePreparer preparer;
        const quint64 before = forms::decodeCount();
        preparer.decoding(path, bound).waitForFinished();
        QString outcome;
        try {
            QCOMPARE(preparer.load(path, bound).size(), QSize(60, 40));
        } catch (const forms::TooLargeError&) {
            outcome = "too large";
        } catch (const forms::Error&) {
            outcome = "error";
        }
        QCOMPARE(outcome, failure);
        QCOMPARE(forms::decodeCount() - before, quint64(decodes)); // a header refused: none
        if (failure.isEmpty()) {
            QCOMPARE(preparer.load(path, bound).size(), QSize(60, 40));
            QCOMPARE(forms::decodeCount() - before, quint64(decodes));
        }
    }

    // A caller waiting for a decode is told once it has ended, also when it was dropped before
    // a worker reached it, and never waits for one that has ended or was never asked for.
    void tellsWhenPrepared_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("decoded") << false;
        QTest::newRow("dropped before it started") << true;
    }
    void tellsWhenPrepared()
    {
        QFETCH(bool, dropped);
        QTemporaryDir dir;
        const QString first = dir.filePath("first.bmp"), second = dir.filePath("second.bmp");
        writeBitmap(first, QSize(3000, 3000), Qt::red); // keeps the one worker busy
        writeBitmap(second, QSize(60, 40), Qt::blue);
        PicturePreparer preparer(64LL << 20, 1);
        QObject context;
        int told = 0;
        QVERIFY(!preparer.whenPrepared(second, bound, &context, [&] { ++told; }));
        preparer.prepare(first, bound);
        preparer.prepare(second, bound);
        QVERIFY(preparer.whenPrepared(second, bound, &context, [&] { ++told; }));
        if (dropped)
            preparer.cancelPending();
        QTRY_COMPARE(told, 1);
        QVERIFY(!preparer.whenPrepared(second, bound, &context, [&] { ++told; }));
        QCOMPARE(preparer.take(second, bound).has_value(), !dropped);
        QTest::qWait(20);
        QCOMPARE(told, 1);
    }

    // A picture let go of is decoded afresh when asked for; one still being decoded is kept.
    void forgetsOnlyWhatHasEnded()
    {
        QTemporaryDir dir;
        const QString small = dir.filePath("small.bmp"), large = dir.filePath("large.bmp");
        writeBitmap(small, QSize(60, 40), Qt::red);
        writeBitmap(large, QSize(3000, 3000), Qt::blue);
        PicturePreparer preparer;
        preparer.prepare(small, bound);
        preparer.waitForDone();
        preparer.forget(small, bound);
        QVERIFY(!preparer.take(small, bound));
        preparer.prepare(large, bound);
        preparer.forget(large, bound);
        QVERIFY(preparer.take(large, bound));
    }

    void staysWithinItsBudget()
    {
        QTemporaryDir dir;
        constexpr qint64 budget = 3LL * 200 * 200 * 4; // three pictures of 200 x 200
        PicturePreparer preparer(budget);
        QStringList paths;
        for (int i = 0; i < 8; ++i) {
            paths << dir.filePath(QString("%1.bmp").arg(i));
            writeBitmap(paths.last(), QSize(200, 200), QColor::fromHsv(i * 40, 255, 255));
            preparer.prepare(paths.last(), QSize());
            preparer.waitForDone();
        }
        preparer.prepare(paths.last(), QSize()); // trims once everything has ended
        QVERIFY(preparer.bytesHeld() <= budget);
        QVERIFY(preparer.bytesHeld() > 0);
        QVERIFY(preparer.take(paths.last(), QSize())); // the newest stay
        QVERIFY(!preparer.take(paths.first(), QSize()));
    }

    // Slides asked for together, nearest first: once over the budget, the farthest go, and
    // the show asks for no more than the budget holds, nor than twice the workers.
    void readsAheadWithinItsBudget()
    {
        QTemporaryDir dir;
        const QSize square(200, 200);
        constexpr qint64 budget = 3LL * 200 * 200 * 4; // three pictures of 200 x 200
        PicturePreparer preparer(budget, 8);
        QCOMPARE(preparer.aheadWithin(square), 3);
        // More than the workers where the budget holds them, at most twice as many.
        QCOMPARE(preparer.aheadWithin(QSize(100, 100)), 12);
        QCOMPARE(preparer.aheadWithin(QSize(50, 50)), 16);
        QCOMPARE(preparer.aheadWithin(QSize(400, 400)), 1); // never none
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            paths << dir.filePath(QString("%1.bmp").arg(i));
            writeBitmap(paths.last(), square, QColor::fromHsv(i * 60, 255, 255));
        }
        preparer.prepare(paths, square);
        preparer.waitForDone();
        preparer.prepare(paths, square); // trims once everything has ended
        QVERIFY(preparer.bytesHeld() <= budget);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(bool(preparer.take(paths[i], square)), i < 3);
        // A covering copy twice the bound's size counts at its own.
        const QString wide = dir.filePath("wide.bmp");
        writeBitmap(wide, QSize(400, 200), Qt::gray);
        preparer.prepare(QStringList { wide }, square);
        preparer.waitForDone();
        QCOMPARE(preparer.aheadWithin(square), 1);
    }
};

QTEST_GUILESS_MAIN(PreparerTest)
#include "tst_preparer.moc"
