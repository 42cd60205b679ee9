#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "usage: lumora-bench refresh DIR | load FILE... | show FILE...\n";
    return 2;
}
