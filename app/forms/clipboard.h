#pragma once

#include <QImage>

namespace forms {

// The clipboard's bitmap format: test, get and put. Text and file lists do not count.
class ClipboardService
{
public:
    virtual ~ClipboardService() = default;
    virtual bool hasBitmap() const = 0;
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

} // namespace forms
