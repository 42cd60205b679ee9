// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings/hive_registry.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr QLatin1StringView rootName("HKEY_CURRENT_USER");
// A write holds the lock for milliseconds; a lock this old belongs to a hung program.
constexpr auto staleLockTime = 10s;
constexpr auto lockWait = 5s;
// Short polls: QLockFile's own wait doubles its sleep and loses out to busy writers.
constexpr unsigned long lockPollMs = 5;

// The full path of a key below the hive's one root, or none for another root or a bad path.
std::optional<QString> fullPath(quint32 root, const QString& keyPath)
{
    if (root != RegistryApi::HKEY_CURRENT_USER)
        return std::nullopt;
    if (keyPath.isEmpty())
        return QString(rootName);
    QString path = rootName + u'\\' + keyPath;
    if (!Hive::isValidKeyPath(path))
        return std::nullopt;
    return path;
}

// True when something other than a regular file stands at `path` (a FIFO, a socket, a device,
// a folder), seen through a descriptor opened without blocking. QLockFile reads a lock file it
// finds to learn its holder, and that read waits for good on a FIFO.
bool isOtherThanFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENXIO;
    struct stat info
    { };
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return !regular;
}

} // namespace

HiveRegistry::HiveRegistry(QString hivePath)
    : path_(std::move(hivePath))
{ }

QString HiveRegistry::defaultHivePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1StringView("/lumora-viewer/user.reg");
}

std::optional<RegistryApi::Key> HiveRegistry::openKey(quint32 root, const QString& keyPath)
{
    const auto path = fullPath(root, keyPath);
    if (!path)
        return std::nullopt;
    Loaded loaded = load();
    if (loaded.state == FileState::Unreadable)
        return std::nullopt;
    if (!keyPath.isEmpty() && !loaded.hive.hasKey(*path))
        return std::nullopt;
    return addOpenKey(*path, loaded.hive.values(*path));
}

RegistryApi::QueryResult HiveRegistry::queryValue(
    Key key, const QString& valueName, std::span<char> buffer)
{
    const auto open = open_.find(quint64(key));
    if (open == open_.end())
        return { ERROR_INVALID_HANDLE };
    const std::vector<HiveValue>& values = open->second.values;
    const auto value = std::find_if(values.begin(), values.end(),
        [&](const HiveValue& v) { return v.name.compare(valueName, Qt::CaseInsensitive) == 0; });
    if (value == values.end())
        return { ERROR_FILE_NOT_FOUND };
    const auto size = quint32(value->data.size());
    if (buffer.empty())
        return { ERROR_SUCCESS, value->type, size };
    if (buffer.size() < size)
        return { ERROR_MORE_DATA, value->type, size };
    std::memcpy(buffer.data(), value->data.constData(), size);
    return { ERROR_SUCCESS, value->type, size };
}

std::optional<RegistryApi::Key> HiveRegistry::createKey(quint32 root, const QString& keyPath)
{
    const auto path = fullPath(root, keyPath);
    if (!path)
        return std::nullopt;
    const bool isRoot = keyPath.isEmpty();
    const auto hive = modify([&](Hive& h) { return !isRoot && h.addKey(*path); });
    if (!hive)
        return std::nullopt;
    return addOpenKey(*path, hive->values(*path));
}

bool HiveRegistry::setValue(Key key, const QString& valueName, quint32 type, QByteArrayView data)
{
    const auto open = open_.find(quint64(key));
    if (open == open_.end() || !Hive::isValidValueName(valueName))
        return false;
    const QString& path = open->second.path;
    const HiveValue value { valueName, type, data.toByteArray() };
    const auto hive = modify([&](Hive& h) { return h.setValue(path, value); });
    if (!hive)
        return false;
    open->second.values = hive->values(path);
    return true;
}

void HiveRegistry::closeKey(Key key)
{
    open_.erase(quint64(key));
}

HiveRegistry::Loaded HiveRegistry::load() const
{
    // Opened without blocking, and read only when the descriptor is a regular file: a FIFO in
    // its place would hold up the program for good.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const QFileInfo info(path_);
        return { info.exists() || info.isSymLink() ? FileState::Unreadable : FileState::Missing,
            {} };
    }
    struct stat status
    { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return { FileState::Unreadable, {} };
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return { FileState::Unreadable, {} };
    }
    // One byte past the limit tells a file that is too large, without reading all of it.
    const QByteArray bytes = file.read(maxHiveFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return { FileState::Unreadable, {} };
    auto hive = Hive::parse(bytes);
    if (!hive)
        return { FileState::Unparseable, {} };
    return { FileState::Parsed, std::move(*hive) };
}

std::optional<Hive> HiveRegistry::modify(const std::function<bool(Hive&)>& change) const
{
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return std::nullopt;
    const QString lockPath = path_ + QLatin1StringView(".lock");
    if (isOtherThanFile(lockPath))
        return std::nullopt;
    QLockFile lock(lockPath);
    lock.setStaleLockTime(staleLockTime);
    const QDeadlineTimer deadline(lockWait);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(lockPollMs);
    }

    Loaded loaded = load();
    if (loaded.state == FileState::Unreadable)
        return std::nullopt;
    if (!change(loaded.hive))
        return std::move(loaded.hive);
    const QByteArray text = loaded.hive.serialize();
    if (text.size() > maxHiveFileSize)
        return std::nullopt;
    if (loaded.state == FileState::Unparseable && !keepAside())
        return std::nullopt;

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return std::nullopt;
    return std::move(loaded.hive);
}

bool HiveRegistry::keepAside() const
{
    const QString stem = path_ + QLatin1StringView(".bad-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString backup = stem;
    for (int n = 1; QFileInfo::exists(backup) || QFileInfo(backup).isSymLink(); ++n)
        backup = stem + u'-' + QString::number(n);
    return QFile::rename(path_, backup);
}

RegistryApi::Key HiveRegistry::addOpenKey(QString path, std::vector<HiveValue> values)
{
    const quint64 id = nextKey_++;
    open_.emplace(id, OpenKey { std::move(path), std::move(values) });
    return Key { id };
}
