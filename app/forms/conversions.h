#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace forms {

// Real to 16-bit whole number: halves go to the even neighbour; a result outside
// -32768..32767 is a failure (forms::Error "Overflow").
qint16 toInt16(double value);

// Single precision to text: at most 7 significant digits, the locale's decimal separator,
// no leading blank, no trailing zeros ("640", "224.5", "336.75").
QString singleToText(float value);

// Date to text in the locale's general format: short date and long time, or the date alone
// when the time is exactly midnight.
QString dateToText(const QDateTime& when);

} // namespace forms
