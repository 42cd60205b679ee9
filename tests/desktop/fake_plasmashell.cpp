// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for plasmashell on a private session bus: it takes the scripting interface's
// evaluateScript calls and keeps the last script in the file named by its one argument. It
// says "ready" once its name is on the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <cstdio>

class PlasmaShell : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    explicit PlasmaShell(QString scriptFile)
        : scriptFile_(std::move(scriptFile))
    { }

public Q_SLOTS:
    QString evaluateScript(const QString& script)
    {
        QFile file(scriptFile_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(script.toUtf8());
        return {};
    }

private:
    QString scriptFile_;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    PlasmaShell shell(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/PlasmaShell", &shell, QDBusConnection::ExportAllSlots)
        || !bus.registerService("org.kde.plasmashell"))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "fake_plasmashell.moc"
