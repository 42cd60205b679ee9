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
    // to its size, so one measure at the box's height gives the size to try first; a step or
    // two settles the rounding of hinting. Each size tried loads a font engine: trying every
    // size from the box's height down was most of the window's start-up.
    const QRect box = image.rect().adjusted(4, 2, -4, -2);
    const QString text = QString::fromLatin1(look.text);
    const auto fits = [&](int px) {
        font.setPixelSize(px);
        const QRect needed = QFontMetrics(font).boundingRect(text);
        return needed.width() <= box.width() && needed.height() <= box.height();
    };
    constexpr int smallest = 7;
    int px = box.height();
    if (!fits(px)) {
        font.setPixelSize(px);
        const QRect needed = QFontMetrics(font).boundingRect(text);
        const double scale = std::min(double(box.width()) / std::max(1, needed.width()),
            double(box.height()) / std::max(1, needed.height()));
        px = std::clamp(static_cast<int>(px * scale), smallest, box.height() - 1);
        if (fits(px)) {
            while (px + 1 < box.height() && fits(px + 1))
                ++px;
        } else {
            while (px > smallest && !fits(px - 1))
                --px;
            px = std::max(smallest, px - 1);
        }
        font.setPixelSize(px);
    }
    painter.setFont(font);
    painter.setPen(QColor(102, 204, 255));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(look.text));
    return image;
}
