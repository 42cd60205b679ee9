// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace metafile_helper {

using Attribute = std::pair<std::string, std::string>;

// One start tag of an SVG text: its element name, its attributes, and where it stands
// (`begin` at its '<', `end` past its '>').
struct StartTag
{
    std::string_view name;
    std::vector<Attribute> attributes;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool selfClosing = false;
};

// Calls `visit` for each start tag of `svg` in order until it returns false; comments, CDATA
// sections, declarations, processing instructions and end tags are skipped. Throws
// std::runtime_error on a tag that never ends or has malformed attributes.
void forEachStartTag(std::string_view svg, const std::function<bool(const StartTag&)>& visit);

} // namespace metafile_helper
