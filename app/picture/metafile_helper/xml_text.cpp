// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/xml_text.h"

#include <cstdint>

namespace metafile_helper {

namespace {

// Windows-1252 0x80..0x9F; the five unassigned codes become U+FFFD.
constexpr std::uint16_t windows1252High[32] = {
    0x20AC,
    0xFFFD,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0xFFFD,
    0x017D,
    0xFFFD,
    0xFFFD,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0xFFFD,
    0x017E,
    0x0178,
};

// Outside 0x80 to 0x9F, Windows-1252 and Unicode agree, so 0xE9 is returned as it is, while 0x80
// becomes 0x20AC.
std::uint32_t codePoint(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0)
        return windows1252High[c - 0x80];
    return c;
}

} // namespace

std::string xmlText(std::string_view windows1252)
{
    std::string out;
    // Only a starting size: escapes make the text longer, and the string then grows.
    out.reserve(windows1252.size());
    for (const char byte : windows1252) {
        // Made unsigned first, since where char is signed, bytes from 0x80 up would be negative
        // and be dropped as control characters. As it is, 0x80 comes out as a reference to 8364.
        const auto c = static_cast<unsigned char>(byte);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        else if (c < 0x80)
            out += char(c);
        else
            out += "&#" + std::to_string(codePoint(c)) + ';';
    }
    return out;
}

} // namespace metafile_helper
