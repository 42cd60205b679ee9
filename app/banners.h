// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>

// The fixed pictures the main window shows in its pane and its name banner: light blue
// bold lettering on black, at their exact pixel sizes, stored with the program
// (data/banners/, drawn in DejaVu Sans Bold at the largest size that fits each box).
enum class Banner {
    Wait, // 199 x 25, "Please Wait..."
    Select, // 179 x 36, "Please Select A File"
    Finished, // 179 x 36, "Process Finished!"
    Error, // 179 x 36, "Error Occur!"
    ProductName, // 144 x 30, the program's name
};

QImage bannerImage(Banner banner);
