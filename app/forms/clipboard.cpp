#include "app/forms/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace forms {

bool DesktopClipboard::hasBitmap() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

QImage DesktopClipboard::bitmap() const
{
    return QGuiApplication::clipboard()->image();
}

void DesktopClipboard::setBitmap(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace forms
