// SPDX-License-Identifier: GPL-2.0-or-later
// The metafile helper built with faults the tests ask for in LUMORA_METAFILE_TEST_FAULT, run
// once the real helper's bounds are set and its input is read:
//   hang, spin, crash    stalls, burns processor time, dies of a signal
//   flood                a right first line for the size asked for, then pixels without end
//   short, wrong-size    too few pixels; a first line for another size than asked for
//   descriptors          refuses, naming the descriptors it has open
//   slow                 waits three seconds, then converts as the real helper does
// Without the variable it is the real helper. Built for the tests only, never installed.
#include "app/picture/metafile_answer.h"
#include "app/picture/metafile_helper/run.h"

#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const auto n = write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n <= 0)
            std::_Exit(1);
        done += n;
    }
}

QString openDescriptors()
{
    QString list;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own)
                list += QLatin1Char(' ') + QString::fromLatin1(entry->d_name);
        }
        closedir(dir);
    }
    return QStringLiteral("open descriptors:") + list;
}

void injectFault(int out, const metafile_helper::Request& request)
{
    const char* variable = std::getenv("LUMORA_METAFILE_TEST_FAULT");
    const std::string fault = variable ? variable : "";
    const QSize size = request.size.isEmpty() ? QSize(16, 16) : request.size;
    const QByteArray line = forms::answerLine({ size, size });
    const QByteArray pixels(qsizetype(size.width()) * size.height() * 4, '\x7f');
    if (fault == "slow")
        sleep(3);
    if (fault == "hang") {
        for (;;)
            pause();
    }
    if (fault == "spin") {
        volatile unsigned long turns = 0;
        for (;;)
            turns = turns + 1;
    }
    if (fault == "crash")
        std::raise(SIGSEGV);
    if (fault == "flood") {
        writeAll(out, line + pixels);
        for (;;)
            writeAll(out, pixels);
    }
    if (fault == "short") {
        writeAll(out, line + pixels.left(pixels.size() - 1));
        std::_Exit(0);
    }
    if (fault == "wrong-size") {
        writeAll(out, forms::answerLine({ size, size + QSize(1, 0) }) + pixels);
        std::_Exit(0);
    }
    if (fault == "descriptors") {
        writeAll(out, forms::refusalLine(openDescriptors()));
        std::_Exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return metafile_helper::run(argc, argv, injectFault);
}
