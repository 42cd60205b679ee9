// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/fit.h"

namespace {

// Shrinks a size in two steps, width first and then height, for both autoFit and screenFit; the
// second step works on what the first left. With an inside of 453 x 389, autoFit turns 898 x 1000
// into 449 x 500 and then about 345.7 x 385.
FittedSize shrinkInto(
    float width, float height, float innerWidth, float innerHeight, float boxW, float boxH)
{
    FittedSize fit { width, height, false };
    if (fit.width > innerWidth) {
        fit.height = boxW / fit.width * fit.height;
        fit.width = boxW;
        fit.stretch = true;
    }
    if (fit.height > innerHeight) {
        fit.width = boxH / fit.height * fit.width;
        fit.height = boxH;
        fit.stretch = true;
    }
    return fit;
}

} // namespace

FittedSize autoFit(float width, float height, float innerWidth, float innerHeight)
{
    return shrinkInto(width, height, innerWidth, innerHeight, fitBoxWidth, fitBoxHeight);
}

FittedSize screenFit(float width, float height, float screenWidth, float screenHeight)
{
    return shrinkInto(width, height, screenWidth, screenHeight, screenWidth, screenHeight);
}

float scrollStep(float pictureSize, float innerSize, int scrollMaximum)
{
    if (innerSize >= pictureSize)
        return 0;
    // Needs a maximum above 20. With 32767, a hidden part of 200 pixels gives 200 / 32747, about
    // 0.0061 pixels per unit.
    return (pictureSize - innerSize) / static_cast<float>(scrollMaximum - 20);
}
