#include "app/forms/conversions.h"

#include "app/forms/error.h"

#include <QLocale>
#include <cmath>

namespace forms {

qint16 toInt16(double value)
{
    const double rounded = std::nearbyint(value); // default rounding mode: halves to even
    if (!std::isfinite(rounded) || rounded < -32768.0 || rounded > 32767.0)
        throw Error("Overflow");
    return static_cast<qint16>(rounded);
}

QString singleToText(float value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(static_cast<double>(value), 'g', 7);
    // 'g' switches to an exponent from 10^7 on; a whole number reads better written out.
    if (text.contains('e', Qt::CaseInsensitive) && std::fabs(value) < 1e15f
        && value == std::trunc(value))
        text = locale.toString(static_cast<qlonglong>(value));
    return text;
}

QString dateToText(const QDateTime& when)
{
    const QLocale locale;
    QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    return date + ' ' + locale.toString(when.time(), QLocale::LongFormat);
}

} // namespace forms
