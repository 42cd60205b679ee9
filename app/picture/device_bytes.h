// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace forms {

// The bytes at `at` in `device` (fewer at its end, none where it cannot seek), its position
// kept: headers are read here and there without disturbing a reader of the same device.
inline QByteArray bytesAt(QIODevice& device, qint64 at, qint64 length)
{
    const qint64 start = device.pos();
    QByteArray bytes;
    if (device.seek(at))
        bytes = device.read(length);
    device.seek(start);
    return bytes;
}

} // namespace forms
