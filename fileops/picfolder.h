// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/pic_category.h"

#include <QString>
#include <array>

// The PicFolder: the fixed picture store in the home folder, with its five category folders.

// The categories in the order of the menus.
inline constexpr std::array<PicCategory, 5> picCategories { PicCategory::Temp,
    PicCategory::HomePage, PicCategory::ForWork, PicCategory::Personal, PicCategory::FutureUse };

// ~/PicFolder.
QString picFolder();
// The category's folder name: "Temp", "HomePage", "For Work", "Personal", "Future Use".
QString categoryName(PicCategory category);
// ~/PicFolder/ and the category's folder name.
QString categoryFolder(PicCategory category);
// The title of the message that ends a copy into the category: "Copy --> " and its folder.
QString completionCaption(PicCategory category);
