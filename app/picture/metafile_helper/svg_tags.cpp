// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/svg_tags.h"

#include <stdexcept>

namespace metafile_helper {

namespace {

// Walks SVG text from one '<' to the next and hands each start tag to a visitor, without building
// a document tree. Comments, CDATA sections, processing instructions, declarations and end tags
// are stepped over, so tag-like text inside a comment or CDATA is not reported. The offsets in a
// tag count from the start of the text, which lets a caller edit it by position afterwards.
// Unterminated markup throws std::runtime_error, possibly after earlier tags have been visited.
bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::runtime_error malformed()
{
    return std::runtime_error("malformed SVG tag");
}

// Splits the attributes of a start tag (the text between its name and its '>' or "/>").
std::vector<Attribute> parseAttributes(std::string_view text)
{
    std::vector<Attribute> attributes;
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isTagSpace(text[i]))
            ++i;
    };
    // Each pass takes one name, '=' and quoted value, with white space allowed around the '='. A
    // name without a value throws.
    for (skipSpace(); i < text.size(); skipSpace()) {
        const auto nameStart = i;
        while (i < text.size() && text[i] != '=' && !isTagSpace(text[i]))
            ++i;
        std::string name(text.substr(nameStart, i - nameStart));
        skipSpace();
        if (name.empty() || i >= text.size() || text[i] != '=')
            throw malformed();
        ++i;
        skipSpace();
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            throw malformed();
        // Only the same quote character ends the value, so "it's" in double quotes stays whole.
        // Entities are kept undecoded.
        const char quote = text[i++];
        const auto valueEnd = text.find(quote, i);
        if (valueEnd == std::string_view::npos)
            throw malformed();
        attributes.emplace_back(std::move(name), std::string(text.substr(i, valueEnd - i)));
        i = valueEnd + 1;
    }
    return attributes;
}

// Past the end of what starts at `at` and ends with `close`.
std::size_t skipPast(std::string_view svg, std::size_t at, std::string_view close)
{
    const auto end = svg.find(close, at);
    if (end == std::string_view::npos)
        throw malformed();
    return end + close.size();
}

// The '>' closing the start tag at `at`; quoted values may hold '>'.
std::size_t closingBracket(std::string_view svg, std::size_t at)
{
    // Holds the quote character that is open, or 0 outside quotes.
    char quote = 0;
    for (auto i = at; i < svg.size(); ++i) {
        const char c = svg[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    throw malformed();
}

} // namespace

void forEachStartTag(std::string_view svg, const std::function<bool(const StartTag&)>& visit)
{
    for (auto at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at)) {
        const auto rest = svg.substr(at);
        // Comments and CDATA also start with "<!", so they are tested before the general case:
        // they may hold '>' or a lone quote and end only at their own terminator.
        if (rest.starts_with("<!--")) {
            at = skipPast(svg, at, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at = skipPast(svg, at, "]]>");
        } else if (rest.starts_with("<?")) {
            at = skipPast(svg, at, "?>");
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            at = closingBracket(svg, at) + 1;
        } else {
            const auto close = closingBracket(svg, at);
            auto nameEnd = at + 1;
            while (nameEnd < close && !isTagSpace(svg[nameEnd]) && svg[nameEnd] != '/')
                ++nameEnd;
            StartTag tag;
            tag.name = svg.substr(at + 1, nameEnd - at - 1);
            // For "<g/>" at offset 0, `close` is 3 and the name ends at 2, so the attribute text
            // is empty and `end` becomes 4.
            tag.selfClosing = svg[close - 1] == '/';
            const auto attributesEnd = tag.selfClosing ? close - 1 : close;
            tag.attributes = parseAttributes(
                svg.substr(nameEnd, attributesEnd > nameEnd ? attributesEnd - nameEnd : 0));
            tag.begin = at;
            tag.end = close + 1;
            if (tag.name.empty())
                throw malformed();
            // A visitor returning false ends the walk, and the text after that tag is not checked.
            if (!visit(tag))
                return;
            at = tag.end;
        }
    }
}

} // namespace metafile_helper
