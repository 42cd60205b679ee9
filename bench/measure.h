// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/forms/messages.h"
#include "app/forms/program.h"
#include "app/forms/screen.h"

namespace forms {
class FileListBox;
}

// Timing and memory figures for the benchmark program.

// The median of `runs` timings of `work`, in milliseconds.
inline double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The process's peak resident memory so far, in megabytes.
double peakMemoryMb();

// Writes `bytes` to a file made for a benchmark (atomically); false when that fails.
bool writeBenchFile(const QString& path, const QByteArray& bytes);

// The median time of an outside command, in milliseconds; negative when it cannot run.
double commandMedianMs(int runs, const QString& program, const QStringList& arguments);

// libjpeg-turbo's own benchmark (tjbench) decoding `file` into 32-bit pixels at `scale`
// ("1/1", "1/2", "1/8"), with its buffers reused between decodes: the milliseconds of one
// decode, negative when tjbench cannot run.
double tjbenchMs(const QString& file, const QString& scale);

// The pictures a second of `processes` tjbench runs at once at `scale`, the files taken in
// turn: the floor of decoding on that many cores. Negative when one cannot run.
double parallelTjbenchRate(const QStringList& files, const QString& scale, int processes);

// Services for running the real windows without a person: messages go to standard error,
// no instance lock is taken (a viewer may be running).
class PrintedMessages : public forms::MessageService
{
public:
    void show(const QString& text, forms::MsgIcon icon, const QString& caption) override;
};

class UnlockedProgram : public forms::ProgramService
{
public:
    bool previousInstance() override { return false; }
    void end() override { }
};

// Makes `name` the current entry of `list`; false when it is not listed.
bool selectFileEntry(forms::FileListBox* list, const QString& name);

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
QString loadAverages();

// The median of `values` (which it sorts); negative when there are none.
double medianValue(std::vector<double> values);

// Installs the services above and a screen of the given size.
void useBenchServices(QSize screen);
