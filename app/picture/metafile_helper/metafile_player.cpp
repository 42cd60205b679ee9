// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/metafile_player.h"

#include "app/picture/metafile_header.h"

#include <QThreadPool>
#include <exception>
#include <stdexcept>

namespace metafile_helper {

bool playable(std::string_view bytes, bool wmfDrawnKnown)
{
    try {
        switch (forms::metafileKindOf(bytes)) {
        case forms::MetafileKind::Emf:
            return emfPlayable(bytes);
        case forms::MetafileKind::Wmf:
            return wmfPlayable(bytes, wmfDrawnKnown);
        case forms::MetafileKind::None:
            break;
        }
    } catch (const std::runtime_error&) {
        // A header cut short.
    }
    return false;
}

QImage playMetafile(std::string_view bytes, QSize pixels, QRectF wmfDrawn)
{
    const auto kind = forms::metafileKindOf(bytes);
    if (kind == forms::MetafileKind::None)
        throw std::runtime_error("not a WMF or EMF file");
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        throw std::runtime_error("no memory for the pixels");
    image.fill(Qt::white);
    // Qt's raster engine hands every blend of more than a few dozen spans to its global thread
    // pool and waits for it, unless it paints on a thread of that pool. A metafile's thousands
    // of small shapes (a line with a translucent pen is one such blend) then spend many times
    // their drawing in thread hand-offs: the records are played on one thread of the pool.
    std::exception_ptr failure;
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.start([&] {
        try {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            DibBudget budget(dibPixels);
            if (kind == forms::MetafileKind::Emf)
                playEmf(bytes, painter, pixels, Nesting { budget });
            else
                playWmf(bytes, painter, pixels, Nesting { budget }, wmfDrawn);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    pool.waitForDone();
    if (failure)
        std::rethrow_exception(failure);
    return image;
}

} // namespace metafile_helper
