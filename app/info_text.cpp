// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/info_text.h"

#include "app/forms/conversions.h"

// Formats file and picture sizes for display; a length rounding to zero kilobytes is shown in
// bytes, so 300 gives "300bytes".
QString sizeText(qint32 length)
{
    const qint32 kilobytes = forms::toInt32(length / 1024.0);
    const QString text = QString::number(kilobytes) + "KB";
    return text == "0KB" ? QString::number(length) + "bytes" : text;
}

QString pixelSizeText(float width, float height)
{
    return forms::singleToText(width) + " X " + forms::singleToText(height);
}
