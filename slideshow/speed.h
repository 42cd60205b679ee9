// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <array>

// The slideshow speed levels: the interval a level sets, the text the speed holder takes and
// the message that confirms it.

struct SpeedLevel
{
    int interval; // milliseconds; the speed holder takes it as decimal text
    const char* message;
};

// The five levels, in the order of the menus and of Form3's buttons.
enum class Speed { Fastest, Fast, Medium, Slow, Slowest };
inline constexpr std::array<SpeedLevel, 5> speedLevels { {
    { 300, "The Speed of Slide Show is Fastest Now" },
    { 700, "The Speed of Slide Show is Fast Now" },
    { 1500, "The Speed of Slide Show is Medium Now" },
    { 3500, "The Speed of Slide Show is Slow Now" },
    { 5500, "The Speed of Slide Show is Slowest Now" },
} };
constexpr const SpeedLevel& speedLevel(Speed speed)
{
    return speedLevels[static_cast<std::size_t>(speed)];
}

// The optimised level of Form3: the next picture as soon as the last is shown.
inline constexpr SpeedLevel optimisedSpeed { 1, "The Speed of Slide Show has been optimized!" };

// The interval the speed holder's text gives: a whole number from 1 to 65,535, blanks round it
// allowed. Anything else (an edited settings file) gives Medium's 1500.
int heldInterval(const QString& holder);

// The level whose marker Form3 shows for an interval: its index in speedLevels, or -1 for
// none.
int markedLevel(int interval);

class QLabel;
namespace forms {
class Timer;
}

// A level picked from a slideshow's Speed menu: the speed holder, then the show's timer, then
// the message. Nothing is saved.
void pickSpeed(const SpeedLevel& level, QLabel& holder, forms::Timer& timer);
