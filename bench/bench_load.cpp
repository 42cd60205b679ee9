#include "bench/bench_load.h"

#include "app/forms/error.h"
#include "app/picture/picture.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <exception>

namespace {

// The auto-fit box of the picture pane.
constexpr QSize autoFitBox(449, 385);

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

int benchLoad(const QStringList& files)
{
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
        } catch (const forms::Error& error) {
            outcome = QStringLiteral("fail");
            detail = error.message();
        } catch (const std::exception& error) {
            outcome = QStringLiteral("fail");
            detail = QString::fromLocal8Bit(error.what());
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        out << oneLine(path) << '\t' << outcome << '\t' << oneLine(detail) << '\t'
            << QString::number(ms, 'f', 1) << '\n';
        out.flush();
    }
    return 0;
}
