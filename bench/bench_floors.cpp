// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench floors [FOLDER]`: every path measured against the machine's floor in one run,
// each by its own command of this program run as a process of its own (so that no row's
// memory or threads reach the next): start-up in folders of 1, 20,000 and 100,000 files, the
// full-screen show of 20 photos, "Actual Size" and the pane of a photo, the click on a GIF and
// the double click on a 36 MB bitmap. The files are made first, in FOLDER or a temporary
// folder. Prints each command's own output, then one table: the viewer, the floor, the ratio
// and the target of each row, with the machine's load averages.
#include "bench/measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

namespace {

// The "name<tab>value" lines a command printed.
using Figures = QHash<QString, QString>;

struct Row
{
    QString name;
    QStringList command;
    // The viewer's figure, the floor's, the ratio and the target, from the command's figures.
    std::function<QStringList(const Figures&)> columns;
};

QString program()
{
    return QCoreApplication::applicationFilePath();
}

// Runs this program with `arguments`; its output, empty when it failed.
QString run(const QStringList& arguments, int timeoutSeconds = 1800)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program(), arguments);
    if (!process.waitForFinished(timeoutSeconds * 1000)
        || process.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

Figures figuresOf(const QString& output)
{
    Figures figures;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            figures.insert(line.left(tab), line.mid(tab + 1).trimmed());
    }
    return figures;
}

// The figure whose name starts with `name`, with `unit`; "?" when the command printed none.
QString figure(const Figures& figures, const QString& name, const QString& unit = {})
{
    for (auto it = figures.begin(); it != figures.end(); ++it) {
        if (it.key().startsWith(name)) {
            bool ok = false;
            const double value = it.value().toDouble(&ok);
            return ok ? QString::number(value, 'f', value < 10 ? 2 : 1) + unit : it.value();
        }
    }
    return "?";
}

bool make(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program(), arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

QStringList startColumns(const Figures& f, const QString& target)
{
    return { figure(f, "start to the drawn list median ms", " ms") + ", "
            + figure(f, "peak memory MB", " MB"),
        figure(f, "floor (bare window) median ms", " ms") + ", "
            + figure(f, "floor peak memory MB", " MB") + " (a bare Qt window with one list)",
        figure(f, "start / floor", "x") + ", memory " + figure(f, "peak / floor", "x"), target };
}

QStringList pillowColumns(const Figures& f)
{
    if (f.value("Pillow").startsWith("skipped"))
        return { figure(f, "viewer median ms", " ms"), "Pillow " + f.value("Pillow"), "?", "1.3x" };
    return { figure(f, "viewer median ms", " ms"),
        figure(f, "Pillow open, load and conversion", " ms") + " (Pillow to RGB; load alone "
            + figure(f, "Pillow open and load alone", " ms") + ")",
        figure(f, "viewer / Pillow", "x"), "1.3x" };
}

} // namespace

int benchFloors(const QStringList& args)
{
    if (args.size() > 1) {
        QTextStream(stderr) << "usage: lumora-bench floors [FOLDER]\n";
        return 2;
    }
    QTemporaryDir temporary;
    const QDir dir(args.isEmpty() ? temporary.path() : args[0]);
    QTextStream out(stdout);
    out << "load average at the start\t" << loadAverages() << '\n';
    out.flush();

    // The files, made once.
    const QString one = dir.filePath("one"), photos = dir.filePath("photos");
    const QString photo = one + "/photo.jpg";
    bool made = QDir().mkpath(one) && QDir().mkpath(photos) && make({ "make-photo", photo });
    for (int seed = 1; seed <= 20 && made; ++seed)
        made = make(
            { "make-photo", photos + QStringLiteral("/photo%1.jpg").arg(seed, 2, 10, QChar('0')),
                QString::number(seed) });
    made = made && make({ "make-folder", dir.filePath("files20000"), "20000", "0" })
        && make({ "make-folder", dir.filePath("files100000"), "100000", "0" })
        && make({ "make-gif", dir.filePath("photo.gif") })
        && make({ "make-bmp", dir.filePath("photo.bmp") });
    if (!made) {
        QTextStream(stderr) << "cannot make the files in " << dir.path() << '\n';
        return 1;
    }

    const std::vector<Row> rows {
        { "start-up, folder of 1 file", { "start", one },
            [](const Figures& f) { return startColumns(f, "1.15x, memory 1.1x"); } },
        { "start-up, 20,000 files", { "start", dir.filePath("files20000") },
            [](const Figures& f) { return startColumns(f, "1.1x"); } },
        { "start-up, 100,000 files", { "start", dir.filePath("files100000") },
            [](const Figures& f) { return startColumns(f, "1.2x"); } },
        { "full-screen show, 20 photos of 6000x4000", { "slideshow", photos },
            [](const Figures& f) {
                return QStringList { figure(f, "pictures per second", " a second") + ", "
                        + figure(f, "peak memory MB", " MB"),
                    figure(f, "tjbench -scale 1/2 on", " a second") + " (tjbench 1/2 on "
                        + f.value("slides decoded at once", "?")
                        + " processes, as many as the show decodes at once)",
                    figure(f, "ratio to the parallel floor", "x"), "40 a second, under 150 MB" };
            } },
        { "Actual Size and the pane, a 6000x4000 photo", { "show", photo },
            [](const Figures& f) {
                return QStringList { figure(f, "full-size decode (Actual Size)", " ms") + "; pane "
                        + figure(f, "shown in the pane", " ms"),
                    figure(f, "tjbench 1/1 ms", " ms") + " (tjbench 1/1); pane: "
                        + figure(f, "djpeg -scale 1/8 ms", " ms") + " (djpeg 1/8)",
                    figure(f, "full size / tjbench 1/1", "x") + "; pane "
                        + figure(f, "pane / djpeg 1/8", "x"),
                    "1.2x; pane 1.10x" };
            } },
        { "GIF 1600x1200, click to the pane", { "gif", dir.filePath("photo.gif") }, pillowColumns },
        { "BMP 36 MB, double click to full screen", { "bmp", dir.filePath("photo.bmp") },
            pillowColumns },
    };
    QList<QStringList> table;
    for (const Row& row : rows) {
        out << "\n== " << row.name << ": lumora-bench " << row.command.join(' ') << '\n';
        out.flush();
        const QString load = loadAverages();
        const QString output = run(row.command);
        out << output;
        QStringList columns = output.isEmpty() ? QStringList { "failed", "", "", "" }
                                               : row.columns(figuresOf(output));
        table << (QStringList { row.name } + columns + QStringList { load });
    }
    out << "\nrow\tviewer\tfloor\tratio\ttarget\tload average as it began\n";
    for (const QStringList& line : table)
        out << line.join('\t') << '\n';
    out << "load average at the end\t" << loadAverages() << '\n';
    return 0;
}
