// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

namespace forms {

// File services. Each throws forms::Error when the file cannot be reached.

// Length in bytes as a 32-bit number: a file of 2 GiB or more is an overflow.
qint32 fileLength(const QString& path);
// Last-modified date and time, local time.
QDateTime fileDateTime(const QString& path);
// Copies `source` to `target`, replacing it. Fails when both are one file, the source cannot
// be read, the target is read-only or the copy cannot be completed (a full disk): the target
// is then left as it was.
void copyFile(const QString& source, const QString& target);
// Makes one folder. Fails when it exists already or cannot be made.
void makeFolder(const QString& path);

} // namespace forms
