// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/pillow.h"

#include <QFile>
#include <QStandardPaths>

namespace {

// Reads "PATH<tab>COUNT" lines; answers each with COUNT pairs "decode,pixels" in milliseconds.
constexpr char script[] = R"(import sys, time
from PIL import Image
print('ready', flush=True)
for line in sys.stdin:
    path, count = line.rstrip('\n').rsplit('\t', 1)
    times = []
    for _ in range(int(count)):
        start = time.perf_counter()
        with Image.open(path) as im:
            im.load()
            decoded = time.perf_counter()
            mode = 'RGBA' if im.mode in ('RGBA', 'LA', 'PA') or 'transparency' in im.info else 'RGB'
            if im.mode != mode:
                im = im.convert(mode)
        done = time.perf_counter()
        times.append('%.4f,%.4f' % ((decoded - start) * 1000, (done - start) * 1000))
    print(' '.join(times), flush=True)
)";

// Debian's own Python first: python3-pil is installed for it, not for another on the PATH.
QString pythonProgram()
{
    if (QFile::exists("/usr/bin/python3"))
        return "/usr/bin/python3";
    // Gives an empty string when nothing is found, which start reports as a missing python3.
    return QStandardPaths::findExecutable("python3");
}

} // namespace

PillowDecoder::~PillowDecoder()
{
    // Covers a decoder that was not started as well as one whose Python has already ended.
    if (python_.state() == QProcess::NotRunning)
        return;
    python_.closeWriteChannel(); // its loop over the lines ends
    if (!python_.waitForFinished(5000))
        python_.kill();
    // Collects the process after a kill, so that the QProcess is not destroyed while it still
    // runs; after a normal end it returns at once.
    python_.waitForFinished();
}

bool PillowDecoder::start(QString* why)
{
    const QString program = pythonProgram();
    if (program.isEmpty()) {
        *why = "no python3";
        return false;
    }
    // Keeps Python's warnings and tracebacks out of the reply lines that are parsed from standard
    // output.
    python_.setProcessChannelMode(QProcess::SeparateChannels);
    python_.start(program, { "-c", script });
    if (!python_.waitForStarted(10000)) {
        *why = "python3 does not start";
        return false;
    }
    // Output can arrive in pieces, so this waits for a whole line. It also ends when Python exits,
    // as it does when the import fails, or when 20 seconds pass without new output; the line read
    // next is then not "ready".
    while (!python_.canReadLine() && python_.waitForReadyRead(20000)) { }
    if (python_.readLine().trimmed() != "ready") {
        *why = "python3 has no PIL (Debian's python3-pil)";
        python_.kill();
        python_.waitForFinished();
        return false;
    }
    return true;
}

PillowDecoder::Times PillowDecoder::decode(const QString& path, int count)
{
    // The script splits at the last tab, so a path may contain tabs but no line break. write only
    // queues the request; the waiting below sends it.
    python_.write((path + '\t' + QString::number(count) + '\n').toUtf8());
    while (!python_.canReadLine() && python_.waitForReadyRead(120000)) { }
    Times times;
    // The reply is one line with a pair for each decode: "12.5000,15.2500" means 12.5 ms to decode
    // and 15.25 ms up to the finished pixels, both counted from the same start.
    const QList<QByteArray> pairs = python_.readLine().trimmed().split(' ');
    for (const QByteArray& pair : pairs) {
        const QList<QByteArray> both = pair.split(',');
        // An empty reply still splits into one empty item, so a Python that has ended, a timeout
        // and a count of 0 all come here and give empty times.
        if (both.size() != 2)
            return {};
        times.decodeMs.push_back(both[0].toDouble());
        times.pixelsMs.push_back(both[1].toDouble());
    }
    return times;
}
