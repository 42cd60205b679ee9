// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// The contents of a hive file in memory, and its text form: the registry editor's export
// format. Keys are named by their full path, root first
// ("HKEY_CURRENT_USER\Software\Lumora Viewer"); key and value names compare without regard to
// case, as the registry compares them. Value data are raw bytes, kept exactly. Comments and
// lines that cannot be read are kept where they stood and written back as they stand.

struct HiveValue
{
    QString name; // empty: the key's default value, "@" in the file
    quint32 type = 0;
    QByteArray data;
};

// The largest hive file read or written. Anything larger is not a settings file.
inline constexpr qsizetype maxHiveFileSize = qsizetype(16) * 1024 * 1024;

class Hive
{
public:
    // Parses a file line by line, as the registry editor reads one: UTF-8 (with or without a
    // byte-order mark) or UTF-16 with a byte-order mark, LF or CRLF line ends, "\" continuing
    // hex data on the next line, the header of either format version. A line that cannot be
    // read (not UTF-8, malformed, a deletion, a value under no readable key) is skipped, and
    // kept with the comments. An empty file is an empty hive; a file of which no line can be
    // read gives no hive at all.
    static std::optional<Hive> parse(QByteArrayView bytes);

    // The file's text: UTF-8, LF line ends, the kept lines as they stood. Parsing it gives back
    // this hive.
    QByteArray serialize() const;

    // A key exists when it is listed or is the parent of a listed key.
    bool hasKey(const QString& path) const;
    // The values of a key (none for a missing key).
    std::vector<HiveValue> values(const QString& path) const;

    // Adds the key and its missing parents; false when it existed already.
    bool addKey(const QString& path);
    // Stores a value, adding its key when missing; false when the same value was there.
    bool setValue(const QString& keyPath, const HiveValue& value);

    // A full path: non-empty parts separated by backslashes, no control characters.
    static bool isValidKeyPath(const QString& path);
    // A value name the file can hold on one line.
    static bool isValidValueName(const QString& name);

private:
    // A comment or a line that cannot be read, written back after the first `after` values of
    // its key.
    struct KeptLine
    {
        qsizetype after = 0;
        QByteArray text;
        qsizetype line = -1; // its place in the file read
    };
    struct Key
    {
        QString path; // empty: the lines under a key line that cannot be read
        QByteArray head; // that key line, as it stood
        std::vector<HiveValue> values;
        QHash<QString, qsizetype> valueIndex; // case-folded name -> index in values
        std::vector<KeptLine> kept;
    };

    // Index of the listed key with that path, or -1.
    qsizetype indexOf(const QString& path) const;
    // Index of the listed key, listing it (parents too) when missing.
    qsizetype listKey(const QString& path);

    void reindexKeys();

    std::vector<KeptLine> preamble_; // kept lines before the first key
    std::vector<Key> keys_;
    QHash<QString, qsizetype> keyIndex_; // case-folded path -> index in keys_
};
