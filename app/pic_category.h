// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The five category folders of the PicFolder, named by the copy commands of the browser and of
// both shows.
enum class PicCategory { Temp, HomePage, ForWork, Personal, FutureUse };
