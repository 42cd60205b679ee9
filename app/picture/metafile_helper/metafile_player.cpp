// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/metafile_player.h"

#include "app/picture/metafile_header.h"

#include <stdexcept>

namespace metafile_helper {

// Sorts a picture into EMF or WMF by its header and passes it to that kind's player, either to
// check it or to draw it.
bool playable(std::string_view bytes)
{
    try {
        switch (forms::metafileKindOf(bytes)) {
        case forms::MetafileKind::Emf:
            return emfPlayable(bytes);
        case forms::MetafileKind::Wmf:
            return wmfPlayable(bytes);
        case forms::MetafileKind::None:
            break;
        }
    } catch (const std::runtime_error&) {
        // A header cut short.
    }
    return false;
}

QImage playMetafile(std::string_view bytes, QSize pixels, int depth)
{
    // Called outside any try block, so a std::runtime_error thrown here reaches the caller,
    // whereas playable() turns one into false.
    const auto kind = forms::metafileKindOf(bytes);
    if (kind == forms::MetafileKind::None)
        throw std::runtime_error("not a WMF or EMF file");
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        throw std::runtime_error("no memory for the pixels");
    // A new QImage holds uninitialised pixels, so whatever the records leave undrawn would show
    // garbage without this.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind == forms::MetafileKind::Emf)
        playEmf(bytes, painter, pixels, depth);
    else
        playWmf(bytes, painter, pixels);
    painter.end();
    return image;
}

} // namespace metafile_helper
