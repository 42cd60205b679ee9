// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/banners.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

struct BannerLook
{
    QSize size;
    const char* text;
};

BannerLook lookOf(Banner banner)
{
    switch (banner) {
    case Banner::Wait:
        return { { 199, 25 }, "Please Wait..." };
    case Banner::Select:
        return { { 179, 36 }, "Please Select A File" };
    case Banner::Finished:
        return { { 179, 36 }, "Process Finished!" };
    case Banner::Error:
        return { { 179, 36 }, "Error Occur!" };
    case Banner::ProductName:
        return { { 144, 30 }, "Lumora Viewer 99" };
    }
    return { { 179, 36 }, "" };
}

} // namespace

QImage bannerImage(Banner banner)
{
    const BannerLook look = lookOf(banner);
    QImage image(look.size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The largest size at which the text fits with a small margin. Text grows in proportion
    // to its size, so one measure at a reference size gives the size; a step settles the
    // rounding of hinting. Each size measured loads a font engine: trying every size from the
    // box's height down was most of the main window's start.
    const QRect box = image.rect().adjusted(4, 2, -4, -2);
    const QString text = QString::fromLatin1(look.text);
    constexpr int referencePx = 64;
    constexpr int smallest = 7;
    font.setPixelSize(referencePx);
    const QRect reference = QFontMetrics(font).boundingRect(text);
    const double scale = std::min(double(box.width()) / std::max(1, reference.width()),
        double(box.height()) / std::max(1, reference.height()));
    const auto fits = [&](int px) {
        font.setPixelSize(px);
        const QRect needed = QFontMetrics(font).boundingRect(text);
        return needed.width() <= box.width() && needed.height() <= box.height();
    };
    int px = std::clamp(static_cast<int>(referencePx * scale), smallest, box.height());
    if (fits(px)) {
        if (px < box.height() && fits(px + 1))
            ++px;
    } else {
        while (px > smallest && !fits(--px)) { }
    }
    font.setPixelSize(px);
    painter.setFont(font);
    painter.setPen(QColor(102, 204, 255));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(look.text));
    return image;
}
