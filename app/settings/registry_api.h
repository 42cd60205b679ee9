// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

// The five registry operations the settings store is built on: open an existing key, query a
// value, create a key with its parents, set a value, close a key. The names of roots, types and
// result codes are the registry's own, so the store reads like the registry code it stands for.
class RegistryApi
{
public:
    // An open key. Opaque: only the object that handed it out knows what it refers to.
    enum class Key : quint64 {};

    // Predefined root.
    static constexpr quint32 HKEY_CURRENT_USER = 0x80000001;

    // Value types.
    static constexpr quint32 REG_NONE = 0;
    static constexpr quint32 REG_SZ = 1;
    static constexpr quint32 REG_EXPAND_SZ = 2;
    static constexpr quint32 REG_BINARY = 3;
    static constexpr quint32 REG_DWORD = 4;

    // Result codes of queryValue.
    static constexpr long ERROR_SUCCESS = 0;
    static constexpr long ERROR_FILE_NOT_FOUND = 2;
    static constexpr long ERROR_INVALID_HANDLE = 6;
    static constexpr long ERROR_MORE_DATA = 234;

    struct QueryResult
    {
        long status = ERROR_FILE_NOT_FOUND;
        quint32 type = REG_NONE;
        // The value's data size in bytes (also when the buffer was too small).
        quint32 size = 0;
    };

    RegistryApi() = default;
    RegistryApi(const RegistryApi&) = delete;
    RegistryApi& operator=(const RegistryApi&) = delete;
    virtual ~RegistryApi() = default;

    // Opens an existing key (path relative to the root, parts separated by backslashes) for
    // reading. Never creates anything; no key when it is missing or cannot be read.
    virtual std::optional<Key> openKey(quint32 root, const QString& keyPath) = 0;

    // Queries a value of an open key. An empty buffer asks for the type and size only and
    // succeeds for any existing value. A buffer at least as large as the data receives it;
    // a smaller one gives ERROR_MORE_DATA. The default value has the empty name.
    virtual QueryResult queryValue(Key key, const QString& valueName, std::span<char> buffer) = 0;

    // Opens a key, creating it and any missing parent keys.
    virtual std::optional<Key> createKey(quint32 root, const QString& keyPath) = 0;

    // Stores `data` as the value of that name and type, replacing an earlier value of the name.
    virtual bool setValue(Key key, const QString& valueName, quint32 type, QByteArrayView data) = 0;

    // Releases a key. Unknown keys are ignored.
    virtual void closeKey(Key key) = 0;
};
