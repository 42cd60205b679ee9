// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/clipboard.h"

#include "app/forms/services.h"
#include "app/picture/picture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

namespace forms {

namespace {

// The raster image types of the data that Qt reads, in the data's own order of preference.
QStringList rasterTypes(const QMimeData& data)
{
    static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    QStringList types;
    for (const QString& type : data.formats()) {
        if (type.startsWith(QLatin1String("image/")) && !type.contains(QLatin1String("svg"))
            && readable.contains(type.toLatin1()))
            types << type;
    }
    return types;
}

} // namespace

QImage clipboardPicture(const QMimeData& data, const MemoryBudget& budget)
{
    const QStringList types = rasterTypes(data);
    for (const QString& type : types) {
        QByteArray bytes = data.data(type);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            continue; // not what it claims: another type may be
        // The decoded pixels, and the copy made to draw them (most readers give a format that
        // is not drawn as it is).
        const qint64 pixels = qint64(size.width()) * size.height();
        const qint64 cost = pixels * 4 * 2;
        std::optional<MemoryBudget::Reservation> reservation;
        if (pixels <= maxPicturePixels)
            reservation = budget.reserve(cost, MemoryBudget::For::Show);
        if (!reservation)
            throw ClipboardPictureTooLarge(
                QStringLiteral("The picture on the clipboard is too large to paste: %1 x %2 "
                               "pixels would take %3 MB, more than the %4 MB this viewer "
                               "decodes at once.")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(cost >> 20)
                    .arg(budget.capacity() >> 20));
        QImage image;
        if (reader.read(&image) && !image.isNull())
            return image;
    }
    // Not encoded: a picture this program put there (or Qt holds for it) is in memory already.
    if (data.hasImage() && types.isEmpty())
        return qvariant_cast<QImage>(data.imageData());
    return {};
}

bool holdsClipboardPicture(const QMimeData& data)
{
    return data.hasImage() || !rasterTypes(data).isEmpty();
}

bool DesktopClipboard::hasBitmap() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && holdsClipboardPicture(*data);
}

QImage DesktopClipboard::bitmap() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? clipboardPicture(*data, services().memory()) : QImage();
}

void DesktopClipboard::setBitmap(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace forms
