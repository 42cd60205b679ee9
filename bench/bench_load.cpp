// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/bench_load.h"

#include "app/forms/error.h"
#include "app/picture/picture.h"
#include "bench/measure.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <exception>

namespace {

// The auto-fit box of the picture pane.
constexpr QSize autoFitBox(449, 385);

// Tabs separate the columns and newlines end the rows, so one inside a path or an error text would
// break the output; each becomes a space.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

int benchLoad(QStringList files)
{
    // --full: then the full-size pixels too, as "Actual Size" and the clipboard take them.
    const bool full = !files.isEmpty() && files.first() == QLatin1String("--full");
    // The flag counts only in first place; anywhere later it is loaded as a file name.
    if (full)
        files.removeFirst();
    QTextStream out(stdout);
    for (const QString& path : files) {
        QString outcome;
        QString detail;
        QElapsedTimer timer;
        timer.start();
        try {
            const forms::Picture picture = forms::Picture::load(path, autoFitBox);
            outcome = QStringLiteral("ok");
            detail
                = QStringLiteral("%1x%2").arg(picture.size().width()).arg(picture.size().height());
            if (full) {
                // The timer runs on, so the last column covers both steps: 40 ms to load and 160
                // ms for the full pixels print 40.0 here and 200.0 there.
                const double loaded = timer.nsecsElapsed() / 1e6;
                const QImage pixels = picture.full();
                detail += QStringLiteral(" (loaded in %1 ms; full size %2x%3; peak %4 MB)")
                              .arg(loaded, 0, 'f', 1)
                              .arg(pixels.width())
                              .arg(pixels.height())
                              .arg(peakMemoryMb(), 0, 'f', 0);
            }
        } catch (const forms::Error& error) {
            // Replaces an "ok" already set when it is full() that throws; the loop then goes on to
            // the next file.
            outcome = QStringLiteral("fail");
            detail = error.message();
        } catch (const std::exception& error) {
            outcome = QStringLiteral("fail");
            detail = QString::fromLocal8Bit(error.what());
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        out << oneLine(path) << '\t' << outcome << '\t' << oneLine(detail) << '\t'
            << QString::number(ms, 'f', 1) << '\n';
        // Rows already finished survive if a later file brings the process down.
        out.flush();
    }
    // Zero even when files failed: the outcome column tells.
    return 0;
}
