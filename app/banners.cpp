#include "app/banners.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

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
    // The largest size at which the text fits with a small margin.
    const QRect box = image.rect().adjusted(4, 2, -4, -2);
    for (int px = box.height(); px > 6; --px) {
        font.setPixelSize(px);
        const QRect needed = QFontMetrics(font).boundingRect(QString::fromLatin1(look.text));
        if (needed.width() <= box.width() && needed.height() <= box.height())
            break;
    }
    painter.setFont(font);
    painter.setPen(QColor(102, 204, 255));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(look.text));
    return image;
}
