// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/conversions.h"

#include "app/forms/error.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace forms {

namespace {

// Rounds halves to even (the default rounding mode) and checks the range.
double wholeInRange(double value, double lowest, double highest)
{
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < lowest || rounded > highest)
        throw Error("Overflow");
    return rounded;
}

// Removes the time-zone field ("t", with the parentheses around it) and one blank beside it
// from a time format; quoted text stays as it is.
QString withoutZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == '\'')
            quoted = !quoted;
        if (quoted || c != 't') {
            out += c;
            continue;
        }
        qsizetype end = i;
        while (end < format.size() && format.at(end) == 't')
            ++end;
        if (out.endsWith('(') && end < format.size() && format.at(end) == ')') {
            out.chop(1);
            ++end;
        }
        if (out.endsWith(' '))
            out.chop(1);
        else if (end < format.size() && format.at(end) == ' ')
            ++end;
        i = end - 1;
    }
    return out;
}

} // namespace

qint16 toInt16(double value)
{
    return static_cast<qint16>(wholeInRange(value, -32768.0, 32767.0));
}

qint32 toInt32(double value)
{
    return static_cast<qint32>(wholeInRange(value, -2147483648.0, 2147483647.0));
}

QString singleToText(float value)
{
    const QLocale locale;
    if (value == 0.0f)
        return QStringLiteral("0"); // negative zero too
    if (!std::isfinite(value))
        return locale.toString(static_cast<double>(value));
    // Seven significant digits, a tie rounded away from zero as the classic runtime does:
    // the exact decimal expansion of the value (a float's takes at most 112 digits) gives
    // the eighth digit unrounded.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%.120E", std::fabs(static_cast<double>(value)));
    int exponent = std::atoi(std::strchr(buffer, 'E') + 1);
    qint64 seven = buffer[0] - '0';
    for (int i = 2; i <= 7; ++i)
        seven = seven * 10 + (buffer[i] - '0');
    if (buffer[8] >= '5' && ++seven == 10000000) {
        seven = 1000000;
        ++exponent;
    }
    QString digits = QString::number(seven);
    while (digits.endsWith('0'))
        digits.chop(1);
    const int count = static_cast<int>(digits.size());
    const QString point = locale.decimalPoint();

    QString text;
    // Written out while it takes at most seven digit places; an exponent beyond that.
    if (exponent >= 7 || (exponent < 0 && -exponent - 1 + count > 7)) {
        text = digits.left(1);
        if (count > 1)
            text += point + digits.mid(1);
        text += QStringLiteral("E%1%2")
                    .arg(exponent < 0 ? '-' : '+')
                    .arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    } else if (exponent < 0) {
        text = '0' + point + QString(-exponent - 1, '0') + digits;
    } else if (count <= exponent + 1) {
        text = digits + QString(exponent + 1 - count, '0');
    } else {
        text = digits.left(exponent + 1) + point + digits.mid(exponent + 1);
    }
    return value < 0 ? locale.negativeSign() + text : text;
}

QString dateToText(const QDateTime& when)
{
    const QLocale locale;
    QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    // The long time without its time-zone name, which the general date format does not show.
    return date + ' '
        + locale.toString(when.time(), withoutZone(locale.timeFormat(QLocale::LongFormat)));
}

} // namespace forms
