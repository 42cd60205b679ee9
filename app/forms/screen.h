// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QSize>

namespace forms {

inline constexpr int twipsPerPixel = 15;

// The screen the program shows its windows on.
class ScreenService
{
public:
    virtual ~ScreenService() = default;
    // Width and height in twips.
    virtual QSize sizeInTwips() const = 0;
};

// The primary screen's logical size, 15 twips to the pixel.
class DesktopScreenService : public ScreenService
{
public:
    QSize sizeInTwips() const override;
};

// A screen of a given size in pixels: for running the windows where no real screen is
// measured (tests, the benchmark).
class FixedScreenService : public ScreenService
{
public:
    explicit FixedScreenService(QSize pixels)
        : pixels_(pixels)
    { }
    QSize sizeInTwips() const override { return pixels_ * twipsPerPixel; }

private:
    QSize pixels_;
};

} // namespace forms
