// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/forms/error.h"
#include "app/picture/memory_budget.h"

#include <QImage>

class QMimeData;

namespace forms {

// The clipboard holds a picture larger than the viewer pastes; the message says so.
class ClipboardPictureTooLarge : public Error
{
public:
    using Error::Error;
};

// The clipboard's bitmap format: test, get and put. Text and file lists do not count.
class ClipboardService
{
public:
    virtual ~ClipboardService() = default;
    virtual bool hasBitmap() const = 0;
    // Throws ClipboardPictureTooLarge for a picture over the bound; a null image when there
    // is none or it cannot be read.
    virtual QImage bitmap() const = 0;
    virtual void setBitmap(const QImage& image) = 0;
};

// The desktop clipboard's image data.
class DesktopClipboard : public ClipboardService
{
public:
    bool hasBitmap() const override;
    QImage bitmap() const override;
    void setBitmap(const QImage& image) override;
};

// The picture of clipboard data: encoded raster image data (PNG, BMP, JPEG, ...; never a
// vector format) decoded only once its header's size is within the bound of what `budget`
// can hold, while that memory is reserved; else a picture held in memory by this program.
// A null image when the data holds neither; throws ClipboardPictureTooLarge over the bound.
QImage clipboardPicture(const QMimeData& data, const MemoryBudget& budget);

// True when the data holds a picture clipboardPicture can give.
bool holdsClipboardPicture(const QMimeData& data);

} // namespace forms
