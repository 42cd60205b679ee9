// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/hive_format.h"

#include <QList>
#include <QStringDecoder>
#include <QStringView>
#include <algorithm>
#include <utility>

namespace {

constexpr QLatin1StringView fileHeader("Windows Registry Editor Version 5.00");
// The first format version's header; its files read the same here.
constexpr QLatin1StringView oldFileHeader("REGEDIT4");
constexpr quint32 regSz = 1;
constexpr quint32 regBinary = 3;
constexpr quint32 regDword = 4;
// Hex data is wrapped like the registry editor wraps it: lines of at most 80 columns.
constexpr qsizetype hexLineWidth = 77;
constexpr char hexDigits[] = "0123456789abcdef";

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the file: as it stood (the bytes written back when it is kept), and its text
// when it has one (valid UTF-8 without a NUL). A NUL never belongs in the text; it is also
// what a UTF-16 file without its mark shows.
struct FileLine
{
    QByteArray raw;
    std::optional<QString> text;
};
using FileLines = std::vector<FileLine>;

FileLines splitLines(QByteArrayView bytes)
{
    FileLines lines;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(
            bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decoder(bytes.sliced(2));
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            lines.push_back({ line.toUtf8(),
                line.contains(QChar(0)) ? std::nullopt : std::optional(line.toString()) });
        }
        return lines;
    }
    QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    while (!body.isEmpty()) {
        const qsizetype end = body.indexOf('\n');
        QByteArrayView line = end < 0 ? body : body.first(end);
        body = end < 0 ? QByteArrayView() : body.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        QString text = decoder(line);
        const bool isText = !decoder.hasError() && !text.contains(QChar(0));
        decoder.resetState();
        lines.push_back(
            { line.toByteArray(), isText ? std::optional(std::move(text)) : std::nullopt });
    }
    return lines;
}

// A line that goes on hex data of the line before: not a value, key or comment line.
bool continuesData(const FileLine& line)
{
    if (!line.text)
        return false;
    const QStringView text = QStringView(*line.text).trimmed();
    return !text.isEmpty() && !QStringView(u"\"@[;").contains(text.front());
}

// The key path of a key line ("[path]"), or none for a line that cannot be read as one
// (a deletion "[-path]" among them).
std::optional<QString> keyLinePath(QStringView line)
{
    if (line.size() < 2 || !line.startsWith(u'[') || !line.endsWith(u']'))
        return std::nullopt;
    QString path = line.sliced(1, line.size() - 2).toString();
    if (path.startsWith(u'-') || !Hive::isValidKeyPath(path))
        return std::nullopt;
    return path;
}

// Reads a quoted name or text starting at `pos` (on the opening quote); `pos` ends after the
// closing quote. Only \\ and \" are escapes.
std::optional<QString> readQuoted(QStringView line, qsizetype& pos)
{
    if (pos >= line.size() || line[pos] != u'"')
        return std::nullopt;
    QString text;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == u'"') {
            ++pos;
            return text;
        }
        if (c == u'\\') {
            if (++pos == line.size() || (line[pos] != u'\\' && line[pos] != u'"'))
                return std::nullopt;
        }
        text += line[pos];
    }
    return std::nullopt;
}

std::optional<quint32> parseHexNumber(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    const bool allHex = std::all_of(digits.begin(), digits.end(),
        [](QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); });
    if (!ok || !allHex)
        return std::nullopt;
    return value;
}

std::optional<QByteArray> parseHexBytes(QStringView list)
{
    QByteArray bytes;
    if (list.trimmed().isEmpty())
        return bytes;
    bytes.reserve(list.size() / 3 + 1);
    for (const QStringView item : list.split(u',')) {
        const auto byte = parseHexNumber(item.trimmed());
        if (!byte || item.trimmed().size() > 2)
            return std::nullopt;
        bytes.append(char(*byte));
    }
    return bytes;
}

// Reads the data part of a value line (after "name="). Hex data may go on over the following
// lines while a line ends with a backslash; `index` ends on the last line used.
std::optional<HiveValue> parseData(QStringView data, const FileLines& lines, qsizetype& index)
{
    HiveValue value;
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        const auto text = readQuoted(data, pos);
        if (!text || !data.sliced(pos).trimmed().isEmpty())
            return std::nullopt;
        value.type = regSz;
        value.data = text->toUtf8();
        value.data.append('\0');
        return value;
    }
    if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const auto number = parseHexNumber(data.sliced(6).trimmed());
        if (!number)
            return std::nullopt;
        value.type = regDword;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.append(char((*number >> shift) & 0xFF));
        return value;
    }
    if (!data.startsWith(u"hex", Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype colon = data.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QStringView kind = data.first(colon).sliced(3);
    if (kind.isEmpty()) {
        value.type = regBinary;
    } else {
        if (!kind.startsWith(u'(') || !kind.endsWith(u')'))
            return std::nullopt;
        const auto type = parseHexNumber(kind.sliced(1, kind.size() - 2));
        if (!type)
            return std::nullopt;
        value.type = *type;
    }
    QString list;
    QStringView part = data.sliced(colon + 1).trimmed();
    while (part.endsWith(u'\\')) {
        list += part.chopped(1);
        const qsizetype next = index + 1;
        if (next == qsizetype(lines.size()) || !continuesData(lines[next]))
            return std::nullopt;
        index = next;
        part = QStringView(*lines[index].text).trimmed();
    }
    list += part;
    auto bytes = parseHexBytes(list);
    if (!bytes)
        return std::nullopt;
    value.data = std::move(*bytes);
    return value;
}

// Parses one value line into its name and data.
std::optional<HiveValue> parseValue(QStringView line, const FileLines& lines, qsizetype& index)
{
    QString name;
    qsizetype pos = 0;
    if (line.startsWith(u'@')) {
        pos = 1;
    } else {
        const auto quoted = readQuoted(line, pos);
        if (!quoted)
            return std::nullopt;
        name = *quoted;
    }
    const QStringView rest = line.sliced(pos).trimmed();
    if (!rest.startsWith(u'='))
        return std::nullopt;
    auto value = parseData(rest.sliced(1).trimmed(), lines, index);
    if (value)
        value->name = std::move(name);
    return value;
}

QString quoted(const QString& text)
{
    QString out = text;
    out.replace(u'\\', QLatin1StringView("\\\\")).replace(u'"', QLatin1StringView("\\\""));
    return u'"' + out + u'"';
}

// A REG_SZ goes into the file as quoted text when that text gives back exactly its data:
// valid UTF-8 with one terminating NUL, no other NUL and nothing that would break the line.
std::optional<QString> asQuotableText(const HiveValue& value)
{
    if (value.type != regSz || !value.data.endsWith('\0'))
        return std::nullopt;
    const QByteArray bytes = value.data.chopped(1);
    if (std::any_of(
            bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x20 && c != '\t'; }))
        return std::nullopt;
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

QString dataText(const HiveValue& value, qsizetype column)
{
    if (const auto text = asQuotableText(value))
        return quoted(*text);
    if (value.type == regDword && value.data.size() == 4) {
        quint32 number = 0;
        for (int i = 3; i >= 0; --i)
            number = (number << 8) | uchar(value.data[i]);
        return QStringLiteral("dword:%1").arg(number, 8, 16, QChar(u'0'));
    }
    QString out = value.type == regBinary ? QStringLiteral("hex:")
                                          : QStringLiteral("hex(%1):").arg(value.type, 0, 16);
    column += out.size();
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        const bool last = i + 1 == value.data.size();
        const qsizetype width = last ? 2 : 3;
        if (column + width > hexLineWidth) {
            out += QLatin1StringView("\\\n  ");
            column = 2;
        }
        const uchar byte = uchar(value.data[i]);
        out += QLatin1Char(hexDigits[byte >> 4]);
        out += QLatin1Char(hexDigits[byte & 0xF]);
        if (!last)
            out += u',';
        column += width;
    }
    return out;
}

} // namespace

std::optional<Hive> Hive::parse(QByteArrayView bytes)
{
    if (bytes.size() > maxHiveFileSize)
        return std::nullopt;
    const FileLines lines = splitLines(bytes);

    Hive hive;
    bool anyRead = false; // the header, a comment, a key or a value
    bool onlyBlank = true;
    bool headerPlace = true; // the first line that is not blank or a comment may be the header
    qsizetype current = -1; // the key whose lines these are; -1 before the first key
    const auto keep = [&](const QByteArray& raw, qsizetype line) {
        if (current < 0) {
            hive.preamble_.push_back({ 0, raw, line });
            return;
        }
        Key& key = hive.keys_[current];
        key.kept.push_back({ qsizetype(key.values.size()), raw, line });
    };

    for (qsizetype index = 0; index < qsizetype(lines.size()); ++index) {
        const FileLine& fileLine = lines[index];
        if (!fileLine.text) {
            onlyBlank = headerPlace = false;
            keep(fileLine.raw, index);
            continue;
        }
        const QStringView line = QStringView(*fileLine.text).trimmed();
        if (line.isEmpty())
            continue;
        onlyBlank = false;
        if (line.startsWith(u';')) {
            anyRead = true;
            keep(fileLine.raw, index);
            continue;
        }
        if (std::exchange(headerPlace, false) && (line == fileHeader || line == oldFileHeader)) {
            anyRead = true;
            continue;
        }
        if (line.startsWith(u'[')) {
            const auto path = keyLinePath(line);
            current = path ? hive.indexOf(*path) : -1;
            if (current < 0) {
                current = qsizetype(hive.keys_.size());
                Key& key = hive.keys_.emplace_back();
                if (path)
                    key.path = *path;
                else
                    key.head = fileLine.raw;
                if (path)
                    hive.keyIndex_.insert(path->toCaseFolded(), current);
            }
            anyRead = anyRead || path.has_value();
            continue;
        }
        const qsizetype first = index;
        const auto value = parseValue(line, lines, index);
        if (value && current >= 0 && !hive.keys_[current].path.isEmpty()) {
            anyRead = true;
            hive.setValue(hive.keys_[current].path, *value);
            continue;
        }
        for (qsizetype i = first; i <= index; ++i)
            keep(lines[i].raw, i);
    }
    if (!anyRead && !onlyBlank)
        return std::nullopt;
    return hive;
}

QByteArray Hive::serialize() const
{
    QByteArray out = QByteArray(fileHeader.data(), fileHeader.size()) + "\n\n";
    // A kept line that ends in a backslash would go on into a kept line written after it that
    // did not follow it in the file (a blank line, a value given twice or a key line given
    // twice stood between them): a blank line keeps both as they read.
    std::optional<qsizetype> goesOnFrom; // the file line of such a line, just written
    const auto putKept = [&](const QByteArray& text, qsizetype line) {
        if (goesOnFrom && line != *goesOnFrom + 1 && !text.trimmed().isEmpty())
            out += '\n';
        out += text + '\n';
        goesOnFrom = text.trimmed().endsWith('\\') ? std::optional(line) : std::nullopt;
    };
    const auto put = [&](const QByteArray& line) {
        out += line + '\n';
        goesOnFrom.reset(); // a key or value line is never read as going on another line
    };
    for (const KeptLine& kept : preamble_)
        putKept(kept.text, kept.line);
    for (const Key& key : keys_) {
        if (key.path.isEmpty())
            putKept(key.head, -1);
        else
            put(QString(u'[' + key.path + u']').toUtf8());
        auto kept = key.kept.begin();
        for (qsizetype i = 0;; ++i) {
            for (; kept != key.kept.end() && kept->after <= i; ++kept)
                putKept(kept->text, kept->line);
            if (i == qsizetype(key.values.size()))
                break;
            const HiveValue& value = key.values[i];
            const QString name = value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name);
            put(QString(name + u'=' + dataText(value, name.size() + 1)).toUtf8());
        }
        put({});
    }
    return out;
}

bool Hive::hasKey(const QString& path) const
{
    if (indexOf(path) >= 0)
        return true;
    const QString below = path + u'\\';
    return std::any_of(keys_.begin(), keys_.end(),
        [&](const Key& key) { return key.path.startsWith(below, Qt::CaseInsensitive); });
}

std::vector<HiveValue> Hive::values(const QString& path) const
{
    const qsizetype index = indexOf(path);
    return index < 0 ? std::vector<HiveValue> {} : keys_[index].values;
}

bool Hive::addKey(const QString& path)
{
    if (hasKey(path))
        return false;
    listKey(path);
    return true;
}

bool Hive::setValue(const QString& keyPath, const HiveValue& value)
{
    Key& key = keys_[listKey(keyPath)];
    const QString folded = value.name.toCaseFolded();
    const auto found = key.valueIndex.constFind(folded);
    if (found == key.valueIndex.cend()) {
        key.valueIndex.insert(folded, qsizetype(key.values.size()));
        key.values.push_back(value);
        return true;
    }
    HiveValue* const old = &key.values[*found];
    if (old->name == value.name && old->type == value.type && old->data == value.data)
        return false;
    *old = value;
    return true;
}

bool Hive::isValidKeyPath(const QString& path)
{
    const QList<QStringView> parts = QStringView(path).split(u'\\');
    return std::all_of(parts.begin(), parts.end(), [](QStringView part) {
        return !part.isEmpty()
            && std::none_of(part.begin(), part.end(), [](QChar c) { return c.unicode() < 0x20; });
    });
}

bool Hive::isValidValueName(const QString& name)
{
    return !name.contains(u'\n') && !name.contains(u'\r') && !name.contains(QChar(0));
}

qsizetype Hive::indexOf(const QString& path) const
{
    return keyIndex_.value(path.toCaseFolded(), -1);
}

qsizetype Hive::listKey(const QString& path)
{
    if (const qsizetype index = indexOf(path); index >= 0)
        return index;
    // Missing parents first, the root itself excepted: it always exists.
    const qsizetype cut = path.lastIndexOf(u'\\');
    qsizetype insertAt = qsizetype(keys_.size());
    if (cut > 0) {
        const QString parent = path.first(cut);
        if (parent.contains(u'\\') && !hasKey(parent))
            listKey(parent);
        // Keep the file in tree order: after the parent's last listed descendant.
        const QString below = parent + u'\\';
        for (qsizetype i = qsizetype(keys_.size()) - 1; i >= 0; --i) {
            if (sameName(keys_[i].path, parent)
                || keys_[i].path.startsWith(below, Qt::CaseInsensitive)) {
                insertAt = i + 1;
                break;
            }
        }
    }
    keys_.insert(keys_.begin() + insertAt, Key())->path = path;
    reindexKeys();
    return insertAt;
}

void Hive::reindexKeys()
{
    keyIndex_.clear();
    for (qsizetype i = 0; i < qsizetype(keys_.size()); ++i) {
        if (!keys_[i].path.isEmpty())
            keyIndex_.insert(keys_[i].path.toCaseFolded(), i);
    }
}
