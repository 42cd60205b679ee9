#include "bench/bench_load.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("load"))
        return benchLoad(args.mid(1));
    QTextStream(stderr) << "usage: lumora-bench refresh DIR | load FILE... | show FILE...\n";
    return 2;
}
