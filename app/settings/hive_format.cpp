#include "app/settings/hive_format.h"

#include <QList>
#include <QStringDecoder>
#include <QStringView>
#include <algorithm>

namespace {

constexpr QLatin1StringView fileHeader("Windows Registry Editor Version 5.00");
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

std::optional<QString> decodeFile(QByteArrayView bytes)
{
    auto encoding = QStringConverter::Utf8;
    qsizetype bomSize = 0;
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        bomSize = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        bomSize = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        bomSize = 3;
    }
    const QByteArrayView body = bytes.sliced(bomSize);
    if (encoding != QStringConverter::Utf8 && body.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(body);
    // A NUL never belongs in the text; it is also what a UTF-16 file without its mark shows.
    if (decoder.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    return text;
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
std::optional<HiveValue> parseData(
    QStringView data, const QList<QStringView>& lines, qsizetype& index)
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
        if (++index == lines.size())
            return std::nullopt;
        part = lines[index].trimmed();
    }
    list += part;
    auto bytes = parseHexBytes(list);
    if (!bytes)
        return std::nullopt;
    value.data = std::move(*bytes);
    return value;
}

// Parses one value line into its name and data.
std::optional<HiveValue> parseValue(
    QStringView line, const QList<QStringView>& lines, qsizetype& index)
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
    const auto text = decodeFile(bytes);
    if (!text)
        return std::nullopt;
    QList<QStringView> lines = QStringView(*text).split(u'\n');
    for (QStringView& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }

    Hive hive;
    bool headerSeen = false;
    qsizetype current = -1;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QStringView line = lines[index].trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (!headerSeen) {
            if (line != fileHeader)
                return std::nullopt;
            headerSeen = true;
        } else if (line.startsWith(u'[')) {
            if (line.size() < 2 || !line.endsWith(u']'))
                return std::nullopt;
            const QString path = line.sliced(1, line.size() - 2).toString();
            if (path.startsWith(u'-') || !isValidKeyPath(path))
                return std::nullopt;
            current = hive.indexOf(path);
            if (current < 0) {
                current = qsizetype(hive.keys_.size());
                hive.keys_.push_back({ path, {}, {} });
                hive.keyIndex_.insert(path.toCaseFolded(), current);
            }
        } else {
            auto value = parseValue(line, lines, index);
            if (current < 0 || !value)
                return std::nullopt;
            hive.setValue(hive.keys_[current].path, *value);
        }
    }
    return hive;
}

QByteArray Hive::serialize() const
{
    QString out = fileHeader + QLatin1StringView("\n\n");
    for (const Key& key : keys_) {
        out += u'[' + key.path + QLatin1StringView("]\n");
        for (const HiveValue& value : key.values) {
            const QString name = value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name);
            out += name + u'=' + dataText(value, name.size() + 1) + u'\n';
        }
        out += u'\n';
    }
    return out.toUtf8();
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
    keys_.insert(keys_.begin() + insertAt, Key { path, {}, {} });
    reindexKeys();
    return insertAt;
}

void Hive::reindexKeys()
{
    keyIndex_.clear();
    for (qsizetype i = 0; i < qsizetype(keys_.size()); ++i)
        keyIndex_.insert(keys_[i].path.toCaseFolded(), i);
}
