// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/render.h"

#include <QPainter>
#include <QSvgRenderer>
#include <stdexcept>

namespace metafile_helper {

// Parses the SVG with QSvgRenderer, then paints it across the whole of a white RGB32 image.
QImage renderSvg(std::string svg, QSize size)
{
    // fromRawData makes no copy, so `svg` must stay alive until the constructor has parsed it;
    // only then may the swap free it.
    QSvgRenderer renderer(QByteArray::fromRawData(svg.data(), qsizetype(svg.size())));
    std::string().swap(svg);
    if (!renderer.isValid())
        throw std::runtime_error("the converted picture cannot be drawn");
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        throw std::runtime_error("no memory for the pixels");
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace metafile_helper
