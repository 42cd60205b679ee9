// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>

namespace forms {

// File names on Linux are bytes, not necessarily UTF-8. A path is carried as a QString in
// which each byte that is not part of valid UTF-8 stands as the lone surrogate U+DC80 plus
// the byte, so any name the folder gave turns back into the same bytes. Every place that
// hands a path to the system goes through nativePath(); what is shown goes through
// displayName().

namespace native_name_detail {

constexpr char16_t escapeBase = 0xDC80; // U+DC80 + byte, for bytes 0x80 to 0xFF

// The length of the valid UTF-8 sequence at `p` (of `left` bytes), or 0 when there is none.
inline int utf8Length(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    int length = 0;
    char32_t lowest = 0;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    char32_t code = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not valid UTF-8.
    if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

inline bool isEscape(char16_t c)
{
    return c >= escapeBase && c <= escapeBase + 0x7F;
}

} // namespace native_name_detail

inline QString nameFromNative(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Nearly every name is valid UTF-8: it is decoded whole, without a piece per character.
    qsizetype valid = 0;
    while (valid < bytes.size()) {
        const int length = native_name_detail::utf8Length(p + valid, bytes.size() - valid);
        if (length == 0)
            break;
        valid += length;
    }
    if (valid == bytes.size())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = native_name_detail::utf8Length(p + i, bytes.size() - i);
        if (length == 0) {
            name.append(QChar(char16_t(native_name_detail::escapeBase + (p[i] - 0x80))));
            ++i;
            continue;
        }
        name.append(QString::fromUtf8(bytes.sliced(i, length)));
        i += length;
    }
    return name;
}

inline QByteArray nativePath(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !native_name_detail::isEscape(path.at(i).unicode()))
            continue;
        bytes += QStringView(path).sliced(start, i - start).toUtf8();
        if (i < path.size())
            bytes += char(0x80 + (path.at(i).unicode() - native_name_detail::escapeBase));
        start = i + 1;
    }
    return bytes;
}

inline QString displayName(const QString& name)
{
    // Most names have no stray byte: they are shown as they are, sharing their text.
    const auto stray = std::find_if(name.begin(), name.end(),
        [](QChar c) { return native_name_detail::isEscape(c.unicode()); });
    if (stray == name.end())
        return name;
    QString shown = name;
    for (QChar& c : shown) {
        if (native_name_detail::isEscape(c.unicode()))
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace forms
