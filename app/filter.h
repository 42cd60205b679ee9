// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// The picture-type filter: the entry that stands for every readable format, and the pattern
// each entry gives the file lists. Beyond the nine formats: a JPEG's other names, and PNG,
// WebP and TIFF.
inline const QString allReadableEntry = QStringLiteral("ALL Readable Format");
inline const QString allReadablePattern
    = QStringLiteral("*.bmp;*.gif;*.jpg;*.ico;*.cur;*.Rle;*.Dib;*.Wmf;*.Emf;*.jpeg;*.jpe;*.jfif;"
                     "*.png;*.webp;*.tif;*.tiff");

inline QString patternOfFilter(const QString& entry)
{
    return entry == allReadableEntry ? allReadablePattern : entry;
}
