#include "app/picture/metafile_helper/svg_root.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace metafile_helper {

namespace {

using Attribute = std::pair<std::string, std::string>;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Offset of the root "<svg" start tag; a DOCTYPE naming svg does not count.
std::size_t findRootTag(const std::string& svg)
{
    for (auto at = svg.find("<svg"); at != std::string::npos; at = svg.find("<svg", at + 1)) {
        if (at + 4 < svg.size() && (isSpace(svg[at + 4]) || svg[at + 4] == '>'))
            return at;
    }
    throw std::runtime_error("converter wrote no SVG root element");
}

// Splits the attributes of a start tag (the text between "<svg" and ">").
std::vector<Attribute> parseAttributes(std::string_view text)
{
    std::vector<Attribute> attributes;
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i]))
            ++i;
    };
    for (skipSpace(); i < text.size(); skipSpace()) {
        const auto nameStart = i;
        while (i < text.size() && text[i] != '=' && !isSpace(text[i]))
            ++i;
        std::string name(text.substr(nameStart, i - nameStart));
        skipSpace();
        if (name.empty() || i >= text.size() || text[i] != '=')
            throw std::runtime_error("malformed SVG root element");
        ++i;
        skipSpace();
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            throw std::runtime_error("malformed SVG root element");
        const char quote = text[i++];
        const auto valueEnd = text.find(quote, i);
        if (valueEnd == std::string_view::npos)
            throw std::runtime_error("malformed SVG root element");
        attributes.emplace_back(std::move(name), std::string(text.substr(i, valueEnd - i)));
        i = valueEnd + 1;
    }
    return attributes;
}

std::optional<double> positiveNumber(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0))
        return std::nullopt;
    return value;
}

} // namespace

std::string withRootSize(const std::string& svg, forms::PixelSize size)
{
    const auto tagStart = findRootTag(svg);
    const auto tagEnd = svg.find('>', tagStart);
    if (tagEnd == std::string::npos)
        throw std::runtime_error("malformed SVG root element");
    auto attributesEnd = tagEnd;
    if (svg[attributesEnd - 1] == '/')
        --attributesEnd;
    const auto attributes = parseAttributes(
        std::string_view(svg).substr(tagStart + 4, attributesEnd - (tagStart + 4)));

    std::string width, height, viewBox;
    bool hasNamespace = false;
    bool hasXlinkNamespace = false;
    std::string kept;
    for (const auto& [name, value] : attributes) {
        if (name == "width")
            width = value;
        else if (name == "height")
            height = value;
        else if (name == "viewBox")
            viewBox = value;
        else if (name != "preserveAspectRatio")
            kept += ' ' + name + "=\"" + value + '"';
        hasNamespace = hasNamespace || name == "xmlns";
        hasXlinkNamespace = hasXlinkNamespace || name == "xmlns:xlink";
    }
    if (viewBox.empty()) {
        if (!positiveNumber(width) || !positiveNumber(height))
            throw std::runtime_error("converter wrote an SVG without a size");
        viewBox = "0 0 " + width + ' ' + height;
    }

    std::string root = "<svg width=\"" + std::to_string(size.width) + "\" height=\""
        + std::to_string(size.height) + "\" viewBox=\"" + viewBox
        + "\" preserveAspectRatio=\"none\"";
    // libwmf declares neither namespace but links its inline pictures with xlink:href.
    if (!hasNamespace)
        root += " xmlns=\"http://www.w3.org/2000/svg\"";
    if (!hasXlinkNamespace)
        root += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    root += kept;
    return svg.substr(0, tagStart) + root + svg.substr(attributesEnd);
}

} // namespace metafile_helper
