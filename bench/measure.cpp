#include "bench/measure.h"

#include "app/forms/services.h"

#include <QProcess>
#include <QTextStream>
#include <sys/resource.h>

double peakMemoryMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double commandMedianMs(int runs, const QString& program, const QStringList& arguments)
{
    bool failed = false;
    const double ms = medianMs(runs, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        failed = failed || !process.waitForFinished(60000) || process.exitCode() != 0;
    });
    return failed ? -1 : ms;
}

void PrintedMessages::show(const QString& text, forms::MsgIcon, const QString& caption)
{
    QTextStream(stderr) << "message: " << caption << ": " << text << '\n';
}

void useBenchServices(QSize screen)
{
    auto& s = forms::services();
    s.setMessages(std::make_unique<PrintedMessages>());
    s.setProgram(std::make_unique<UnlockedProgram>());
    s.setScreen(std::make_unique<forms::FixedScreenService>(screen));
}
