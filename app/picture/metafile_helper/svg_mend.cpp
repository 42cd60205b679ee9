// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/svg_mend.h"

#include "app/picture/metafile_helper/svg_tags.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <stdexcept>
#include <vector>

namespace metafile_helper {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the value of attribute `name` starts inside the tag at [begin, end), or npos.
std::size_t valueStart(const std::string& svg, const StartTag& tag, std::string_view name)
{
    for (auto at = svg.find(name, tag.begin); at < tag.end; at = svg.find(name, at + 1)) {
        auto i = at + name.size();
        if (!isSpace(svg[at - 1]))
            continue;
        while (i < tag.end && isSpace(svg[i]))
            ++i;
        if (i >= tag.end || svg[i] != '=')
            continue;
        ++i;
        while (i < tag.end && isSpace(svg[i]))
            ++i;
        if (i < tag.end && (svg[i] == '"' || svg[i] == '\''))
            return i + 1;
    }
    return std::string::npos;
}

// One token of a <text> element's content, kept until it is known how to write it out.
struct Token
{
    QXmlStreamReader::TokenType type;
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
};

void write(QXmlStreamWriter& writer, const Token& token)
{
    switch (token.type) {
    case QXmlStreamReader::StartElement:
        writer.writeStartElement(token.name);
        writer.writeAttributes(token.attributes);
        break;
    case QXmlStreamReader::EndElement:
        writer.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        writer.writeCharacters(token.text);
        break;
    default:
        break;
    }
}

bool isPositionedPart(const Token& token)
{
    return token.type == QXmlStreamReader::StartElement && token.name == QLatin1String("tspan")
        && (token.attributes.hasAttribute(QLatin1String("x"))
            || token.attributes.hasAttribute(QLatin1String("y")));
}

// The <text> the reader has just started: as it is, or, when a part of it has a position of
// its own, each part as a <text> of its own, which QtSvg places.
void writeText(QXmlStreamReader& reader, QXmlStreamWriter& writer)
{
    const QXmlStreamAttributes text = reader.attributes();
    std::vector<Token> content;
    bool split = false;
    for (int depth = 0; !reader.atEnd();) {
        reader.readNext();
        if (reader.isEndElement() && depth-- == 0)
            break;
        Token token { reader.tokenType(), reader.qualifiedName().toString(), reader.attributes(),
            reader.text().toString() };
        if (reader.isStartElement())
            split = split || (depth == 0 && isPositionedPart(token));
        if (reader.isStartElement())
            ++depth;
        content.push_back(std::move(token));
    }

    // A part's <text>: the text's attributes, but for an identifier that would repeat, under
    // the part's own.
    const auto open = [&](const QXmlStreamAttributes& part) {
        writer.writeStartElement(QStringLiteral("text"));
        QXmlStreamAttributes attributes;
        for (const auto& a : text) {
            if (!part.hasAttribute(a.qualifiedName().toString())
                && (!split || a.qualifiedName() != QLatin1String("id")))
                attributes.append(a);
        }
        for (const auto& a : part) {
            if (a.qualifiedName() != QLatin1String("id"))
                attributes.append(a);
        }
        writer.writeAttributes(attributes);
    };
    if (!split) {
        open({});
        for (const Token& token : content)
            write(writer, token);
        writer.writeEndElement();
        return;
    }
    // Each child on its own: a positioned part with its attributes, anything else at the
    // text's own position; the white space between parts is dropped.
    for (std::size_t i = 0; i < content.size();) {
        const Token& first = content[i];
        std::size_t end = i + 1;
        if (first.type == QXmlStreamReader::StartElement) {
            for (int depth = 1; end < content.size() && depth > 0; ++end) {
                if (content[end].type == QXmlStreamReader::StartElement)
                    ++depth;
                else if (content[end].type == QXmlStreamReader::EndElement)
                    --depth;
            }
        } else if (first.type != QXmlStreamReader::Characters || first.text.trimmed().isEmpty()) {
            i = end;
            continue;
        }
        const bool part = isPositionedPart(first);
        open(part ? first.attributes : QXmlStreamAttributes());
        for (auto k = part ? i + 1 : i; k < (part ? end - 1 : end); ++k)
            write(writer, content[k]);
        writer.writeEndElement();
        i = end;
    }
}

} // namespace

std::string withPathsStartingAtMoves(std::string svg)
{
    std::vector<std::size_t> lines;
    forEachStartTag(svg, [&](const StartTag& tag) {
        if (tag.name == "path") {
            auto at = valueStart(svg, tag, "d");
            while (at < tag.end && isSpace(svg[at]))
                ++at;
            if (at < tag.end && (svg[at] == 'L' || svg[at] == 'l'))
                lines.push_back(at);
        }
        return true;
    });
    for (const auto at : lines)
        svg[at] = svg[at] == 'L' ? 'M' : 'm';
    return svg;
}

std::string withUnfilledPolylines(std::string svg)
{
    std::vector<std::size_t> polylines;
    forEachStartTag(svg, [&](const StartTag& tag) {
        if (tag.name == "polyline")
            polylines.push_back(tag.begin + tag.name.size() + 1);
        return true;
    });
    // A fill in the element's style still wins over the attribute.
    for (auto i = polylines.rbegin(); i != polylines.rend(); ++i)
        svg.insert(*i, " fill=\"none\"");
    return svg;
}

std::string withPositionedTextParts(const std::string& svg)
{
    // Without namespace processing the names, prefixes and declarations are copied as they
    // stand.
    QXmlStreamReader reader(QByteArray::fromRawData(svg.data(), qsizetype(svg.size())));
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.qualifiedName() == QLatin1String("text"))
            writeText(reader, writer);
        else if (reader.isStartDocument() && reader.documentVersion().isEmpty())
            continue; // no declaration to copy
        else if (reader.tokenType() != QXmlStreamReader::Invalid)
            writer.writeCurrentToken(reader);
    }
    if (reader.hasError())
        throw std::runtime_error("malformed SVG: " + reader.errorString().toStdString());
    return out.toStdString();
}

} // namespace metafile_helper
