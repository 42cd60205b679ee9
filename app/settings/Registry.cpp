// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/Registry.h"

#include "app/settings/hive_registry.h"

#include <QByteArray>
#include <algorithm>

namespace Registry {

namespace {

// Closes an open key whichever way the function leaves.
class KeyGuard
{
public:
    KeyGuard(RegistryApi& api, RegistryApi::Key key)
        : api_(api)
        , key_(key)
    { }
    ~KeyGuard() { api_.closeKey(key_); }
    KeyGuard(const KeyGuard&) = delete;
    KeyGuard& operator=(const KeyGuard&) = delete;

private:
    RegistryApi& api_;
    RegistryApi::Key key_;
};

// The text of one value of an open key.
QString readValue(RegistryApi& api, RegistryApi::Key key, const QString& valueName)
{
    // First the type and size, then the data into a buffer of exactly that size.
    const auto probe = api.queryValue(key, valueName, {});
    if (probe.status != RegistryApi::ERROR_SUCCESS || probe.type != RegistryApi::REG_SZ)
        return {};
    QByteArray buffer(qsizetype(probe.size), '\0');
    const auto read = api.queryValue(key, valueName, std::span(buffer.data(), buffer.size()));
    if (read.status != RegistryApi::ERROR_SUCCESS)
        return {};
    buffer.truncate(std::min(qsizetype(read.size), buffer.size()));

    // Data with a terminating NUL and data without one both read as their text.
    if (const qsizetype nul = buffer.indexOf('\0'); nul >= 0)
        buffer.truncate(nul);
    return QString::fromUtf8(buffer);
}

// Each value of one key, read through one opening of it.
QStringList readValues(
    RegistryApi& api, quint32 root, const QString& keyPath, const QStringList& valueNames)
{
    QStringList texts;
    texts.reserve(valueNames.size());
    const auto key = api.openKey(root, keyPath);
    if (!key) {
        texts.resize(valueNames.size());
        return texts;
    }
    const KeyGuard guard(api, *key);
    for (const QString& name : valueNames)
        texts << readValue(api, *key, name);
    return texts;
}

} // namespace

QString ReadRegString(
    RegistryApi& api, quint32 root, const QString& keyPath, const QString& valueName)
{
    const auto key = api.openKey(root, keyPath);
    if (!key)
        return {};
    const KeyGuard guard(api, *key);
    return readValue(api, *key, valueName);
}

void WriteRegString(RegistryApi& api, quint32 root, const QString& keyPath,
    const QString& valueName, const QString& text)
{
    // Failures are not reported to these callers.
    (void)TryWriteRegString(api, root, keyPath, valueName, text);
}

bool TryWriteRegString(RegistryApi& api, quint32 root, const QString& keyPath,
    const QString& valueName, const QString& text)
{
    const auto key = api.createKey(root, keyPath);
    if (!key)
        return false;
    const KeyGuard guard(api, *key);
    QByteArray data = text.toUtf8();
    data.append('\0');
    return api.setValue(*key, valueName, RegistryApi::REG_SZ, data);
}

QString ReadRegString(quint32 root, const QString& keyPath, const QString& valueName)
{
    HiveRegistry hive(HiveRegistry::defaultHivePath());
    return ReadRegString(hive, root, keyPath, valueName);
}

QStringList ReadRegStrings(quint32 root, const QString& keyPath, const QStringList& valueNames)
{
    HiveRegistry hive(HiveRegistry::defaultHivePath());
    return readValues(hive, root, keyPath, valueNames);
}

void WriteRegString(
    quint32 root, const QString& keyPath, const QString& valueName, const QString& text)
{
    HiveRegistry hive(HiveRegistry::defaultHivePath());
    WriteRegString(hive, root, keyPath, valueName, text);
}

bool TryWriteRegString(
    quint32 root, const QString& keyPath, const QString& valueName, const QString& text)
{
    HiveRegistry hive(HiveRegistry::defaultHivePath());
    return TryWriteRegString(hive, root, keyPath, valueName, text);
}

} // namespace Registry
