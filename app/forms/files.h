#pragma once

#include <QDateTime>
#include <QString>

namespace forms {

// File services. Each throws forms::Error when the file cannot be reached.

// Length in bytes as a 32-bit number: a file of 2 GiB or more is an overflow.
qint32 fileLength(const QString& path);
// Last-modified date and time, local time.
QDateTime fileDateTime(const QString& path);

} // namespace forms
