// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/settings/registry_api.h"

#include <QString>
#include <QStringList>

// The settings store: the user's preferences as text values of the registry. Values are
// REG_SZ in UTF-8 (this platform's ANSI code page) with a terminating NUL. Nothing is cached;
// each read asks the registry at that moment.
namespace Registry {

inline constexpr quint32 HKEY_CURRENT_USER = RegistryApi::HKEY_CURRENT_USER;
// The key of the viewer's own settings, below HKEY_CURRENT_USER.
inline constexpr char settingsKey[] = "Software\\Lumora Viewer";

// The text of a REG_SZ value, cut at its first NUL. Every failure (no key, no value, another
// type, a failed query) gives empty text. Never creates a key.
QString ReadRegString(
    RegistryApi& api, quint32 root, const QString& keyPath, const QString& valueName);

// Stores the text as a REG_SZ with its terminating NUL, creating the key when missing. Empty
// text stores the NUL alone. Failures are not reported.
void WriteRegString(RegistryApi& api, quint32 root, const QString& keyPath,
    const QString& valueName, const QString& text);

// The same store, for callers that tell the user of a failure: false when the key cannot be
// opened or created or the value cannot be stored (the hive is then left as it was).
[[nodiscard]] bool TryWriteRegString(RegistryApi& api, quint32 root, const QString& keyPath,
    const QString& valueName, const QString& text);

// The same over the user's hive file (HiveRegistry::defaultHivePath()).
QString ReadRegString(quint32 root, const QString& keyPath, const QString& valueName);
// Several values of one key as the file stands at one moment, read once: each text as
// ReadRegString gives it, in the order of `valueNames`.
QStringList ReadRegStrings(quint32 root, const QString& keyPath, const QStringList& valueNames);
void WriteRegString(
    quint32 root, const QString& keyPath, const QString& valueName, const QString& text);
[[nodiscard]] bool TryWriteRegString(
    quint32 root, const QString& keyPath, const QString& valueName, const QString& text);

} // namespace Registry
