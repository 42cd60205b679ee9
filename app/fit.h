// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The rules that fit a picture into the pane, in single precision as the window uses them.

// The box a picture larger than the pane is shrunk into.
inline constexpr float fitBoxWidth = 449;
inline constexpr float fitBoxHeight = 385;

struct FittedSize
{
    float width;
    float height;
    bool stretch; // drawn scaled: the picture was shrunk
};

// Shrinks a picture wider than the pane's inside to the fit box's width, then one still
// taller than the inside to the box's height, keeping its proportions. The tests compare with
// the pane's inside; the new sizes use the fit box.
FittedSize autoFit(float width, float height, float innerWidth, float innerHeight);

// Shrinks a picture into the screen, keeping its proportions.
FittedSize screenFit(float width, float height, float screenWidth, float screenHeight);

// Pixels of picture movement per scroll unit: 0 when the picture fits inside, else its
// hidden part over (the bar's maximum - 20).
float scrollStep(float pictureSize, float innerSize, int scrollMaximum);
