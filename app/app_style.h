// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The program's widget style: the platform's own, with the few icons that the main window's
// start would otherwise read from image files drawn instead (see app_style.cpp).
void useProgramStyle();
