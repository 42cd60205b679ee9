// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/settings/hive_format.h"
#include "app/settings/registry_api.h"

#include <QString>
#include <functional>
#include <map>

// The registry of HKEY_CURRENT_USER kept in one hive file in the registry editor's text format.
//
// Nothing is cached: opening a key reads the file at that moment (the key then answers queries
// from what was read). Every change is a read-modify-write of the whole file under a lock file
// beside it and lands with an atomic rename, so concurrent writers keep each other's values and
// a crash leaves the old file whole. Lines that cannot be read are skipped and written back as
// they stood; a file of which nothing can be read reads as empty and is kept aside as
// "<file>.bad-<time>" before it is rewritten. A file or lock file that is not a regular file
// (a FIFO, say) is never waited on: it reads as empty and every write fails.
class HiveRegistry final : public RegistryApi
{
public:
    explicit HiveRegistry(QString hivePath);

    // $XDG_CONFIG_HOME/lumora-viewer/user.reg
    static QString defaultHivePath();

    const QString& hivePath() const { return path_; }

    std::optional<Key> openKey(quint32 root, const QString& keyPath) override;
    QueryResult queryValue(Key key, const QString& valueName, std::span<char> buffer) override;
    std::optional<Key> createKey(quint32 root, const QString& keyPath) override;
    bool setValue(Key key, const QString& valueName, quint32 type, QByteArrayView data) override;
    void closeKey(Key key) override;

private:
    struct OpenKey
    {
        QString path;
        std::vector<HiveValue> values;
    };
    // Unparseable: nothing in it can be read. Unreadable: it cannot be opened, or is no
    // regular file.
    enum class FileState { Missing, Parsed, Unparseable, Unreadable };
    struct Loaded
    {
        FileState state = FileState::Missing;
        Hive hive;
    };

    Loaded load() const;
    // Applies `change` to the file's current contents under the lock and writes the result
    // when `change` reports a change. The hive as it now stands, or none on failure.
    std::optional<Hive> modify(const std::function<bool(Hive&)>& change) const;
    bool keepAside() const;
    Key addOpenKey(QString path, std::vector<HiveValue> values);

    QString path_;
    std::map<quint64, OpenKey> open_;
    quint64 nextKey_ = 1;
};
