// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/svg_root.h"

#include "app/picture/metafile_helper/svg_tags.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace metafile_helper {

namespace {

// A length of the root element in user units: a plain number, or one with an absolute
// unit, which without a viewBox counts at 96 pixels an inch.
std::optional<double> positiveLength(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !(value > 0))
        return std::nullopt;
    const std::string_view unit(end, std::size_t(text.data() + text.size() - end));
    struct Unit
    {
        std::string_view name;
        double pixels;
    };
    for (const Unit u :
        { Unit { "", 1 }, Unit { "px", 1 }, Unit { "in", 96 }, Unit { "cm", 96 / 2.54 },
            Unit { "mm", 96 / 25.4 }, Unit { "pt", 96.0 / 72 }, Unit { "pc", 16 } }) {
        if (unit == u.name)
            return value * u.pixels;
    }
    return std::nullopt;
}

// Nine digits are far more than a drawing needs, and hide the noise of the unit conversion.
std::string shortest(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace

std::string withRootSize(const std::string& svg, forms::PixelSize size)
{
    std::optional<StartTag> root;
    forEachStartTag(svg, [&root](const StartTag& tag) {
        if (tag.name == "svg")
            root = tag;
        return !root;
    });
    if (!root)
        throw std::runtime_error("converter wrote no SVG root element");

    std::string width, height, viewBox;
    bool hasNamespace = false;
    bool hasXlinkNamespace = false;
    std::string kept;
    for (const auto& [name, value] : root->attributes) {
        if (name == "width")
            width = value;
        else if (name == "height")
            height = value;
        else if (name == "viewBox")
            viewBox = value;
        else if (name != "preserveAspectRatio")
            kept.append(" ").append(name).append("=\"").append(value).append("\"");
        hasNamespace = hasNamespace || name == "xmlns";
        hasXlinkNamespace = hasXlinkNamespace || name == "xmlns:xlink";
    }
    if (viewBox.empty()) {
        const auto w = positiveLength(width);
        const auto h = positiveLength(height);
        if (!w || !h)
            throw std::runtime_error("converter wrote an SVG without a size");
        viewBox = "0 0 " + shortest(*w) + ' ' + shortest(*h);
    }

    std::string tag = "<svg width=\"" + std::to_string(size.width) + "\" height=\""
        + std::to_string(size.height) + "\" viewBox=\"" + viewBox
        + "\" preserveAspectRatio=\"none\"";
    // libwmf declares neither namespace but links its inline pictures with xlink:href.
    if (!hasNamespace)
        tag += " xmlns=\"http://www.w3.org/2000/svg\"";
    if (!hasXlinkNamespace)
        tag += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    tag += kept;
    tag += root->selfClosing ? "/>" : ">";
    return svg.substr(0, root->begin) + tag + svg.substr(root->end);
}

} // namespace metafile_helper
