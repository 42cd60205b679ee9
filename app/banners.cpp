// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/banners.h"

#include "app/picture/bitmap_decoder.h"

#include <QFile>

namespace {

const char* fileOf(Banner banner)
{
    switch (banner) {
    case Banner::Wait:
        return ":/banners/wait.bmp";
    case Banner::Select:
        return ":/banners/select.bmp";
    case Banner::Finished:
        return ":/banners/finished.bmp";
    case Banner::Error:
        return ":/banners/error.bmp";
    case Banner::ProductName:
        return ":/banners/product-name.bmp";
    }
    return "";
}

} // namespace

QImage bannerImage(Banner banner)
{
    // Stored bitmaps, read by the bitmap decoder: drawing the lettering at start-up loaded a
    // font engine for every size tried, most of the main window's start.
    QFile file(QString::fromLatin1(fileOf(banner)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString error;
    return forms::decodeBitmap(file.readAll(), 1, &error);
}
