// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace forms {

// Real to 16-bit whole number: halves go to the even neighbour; a result outside
// -32768..32767 is a failure (forms::Error "Overflow").
qint16 toInt16(double value);
// The same to a 32-bit whole number.
qint32 toInt32(double value);

// Single precision to text: at most 7 significant digits, the locale's decimal separator,
// no leading blank, no trailing zeros ("640", "224.5", "336.75"). A number that would need
// more than seven digit places is written with an exponent: "1.234568E+08", "1E+07",
// "3.333333E-02" (but "0.000005").
QString singleToText(float value);

// Date to text in the locale's general format: short date, a blank and the long time without
// a time-zone name, or the date alone when the time is exactly midnight.
QString dateToText(const QDateTime& when);

} // namespace forms
