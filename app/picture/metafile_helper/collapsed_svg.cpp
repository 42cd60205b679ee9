// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/collapsed_svg.h"

#include "app/picture/metafile_helper/svg_tags.h"

#include <array>
#include <charconv>

namespace metafile_helper {

namespace {

// Judges whether an SVG's shapes have shrunk to nothing by the share of zeros among the numbers in
// these attributes. collapsedGeometry walks the start tags and passes matching values to
// countNumbers, which adds to one shared Tally; the verdict falls after the walk.
constexpr std::array<std::string_view, 16> geometryAttributes { "d", "points", "x", "y", "x1", "y1",
    "x2", "y2", "cx", "cy", "r", "rx", "ry", "width", "height", "font-size" };

struct Tally
{
    long numbers = 0;
    long zeros = 0;
};

// Needs i inside the text, since text[i] is read unchecked; the positions after it are checked.
bool startsNumber(std::string_view text, std::size_t i)
{
    const auto digit
        = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (digit(i))
        return true;
    if (text[i] == '.')
        return digit(i + 1);
    if (text[i] == '-' || text[i] == '+')
        return digit(i + 1) || (i + 1 < text.size() && text[i + 1] == '.' && digit(i + 2));
    return false;
}

// Counts the numbers in an attribute value: path data, point lists, plain lengths.
void countNumbers(std::string_view value, Tally& tally)
{
    for (std::size_t i = 0; i < value.size();) {
        if (!startsNumber(value, i)) {
            ++i;
            continue;
        }
        // std::from_chars accepts a minus sign but no plus, so a plus is stepped over.
        const char* begin = value.data() + i + (value[i] == '+' ? 1 : 0);
        double number = 0;
        const auto [end, error] = std::from_chars(begin, value.data() + value.size(), number);
        if (error != std::errc() || end == begin) {
            ++i;
            continue;
        }
        ++tally.numbers;
        if (number == 0)
            ++tally.zeros;
        // Going on right where the number ended splits path data without separators: "10-5" counts
        // as 10 and -5.
        i = std::size_t(end - value.data());
    }
}

} // namespace

bool collapsedGeometry(std::string_view svg)
{
    Tally tally;
    bool root = true;
    forEachStartTag(svg, [&](const StartTag& tag) {
        // Only the first svg tag is passed over; a nested one is counted.
        if (root && tag.name == "svg") {
            root = false;
            return true;
        }
        for (const auto& [name, value] : tag.attributes) {
            for (const auto geometry : geometryAttributes) {
                if (name == geometry)
                    countNumbers(value, tally);
            }
        }
        return true;
    });
    // In whole numbers, so nothing is rounded: 200 numbers need 198 zeros, while 20 need all 20,
    // as 19 * 100 is below 20 * 99.
    return tally.numbers >= 20 && tally.zeros * 100 >= tally.numbers * 99;
}

} // namespace metafile_helper
