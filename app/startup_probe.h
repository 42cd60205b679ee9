// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// For benchmarks of the start: with LUMORA_EXIT_WHEN_DRAWN set, the program prints the
// monotonic clock (nanoseconds) once its first file list has been painted and ends at once.
// Without the variable it does nothing.
void exitWhenFirstDrawnIfAsked();

// The same, whatever the environment says, for the first paint of a list of class `listClass`
// (its viewport's paint). The benchmark's bare window uses it too, so it needs nothing of ours.
void exitWhenFirstDrawn(const char* listClass);
