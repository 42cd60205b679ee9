// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// The texts of the file-information frame.

// Size on disk: kilobytes rounded half to even ("3KB"), or bytes when that gives "0KB"
// ("511bytes"). Every 32-bit length has its text ("39062KB" for 40,000,000 bytes).
QString sizeText(qint32 length);

// Picture size: width " X " height, each with at most 7 significant digits ("640 X 480").
QString pixelSizeText(float width, float height);

// The main window's title: this, then the folder or the picture file it shows.
inline const QString titlePrefix = QStringLiteral("Lumora Viewer 99  - ");
