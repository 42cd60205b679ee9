// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/drives.h"

#include "app/forms/native_name.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace forms {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The mount table writes blanks, tabs, newlines and backslashes as \ooo octal escapes.
QByteArray decodeMountBytes(QByteArrayView in)
{
    if (std::find(in.begin(), in.end(), '\\') == in.end())
        return in.toByteArray();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && isOctal(in[i + 1]) && isOctal(in[i + 2])
            && isOctal(in[i + 3])) {
            const int code = (in[i + 1] - '0') * 64 + (in[i + 2] - '0') * 8 + (in[i + 3] - '0');
            if (code < 256) {
                out.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return out;
}

// A line's first two blank-separated fields, as written: the device and the mount point.
std::array<QByteArrayView, 2> deviceAndMountPoint(QByteArrayView line)
{
    std::array<QByteArrayView, 2> fields;
    qsizetype i = 0;
    for (QByteArrayView& field : fields) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        field = line.sliced(start, i - start);
    }
    return fields;
}

} // namespace

QString decodeMountField(const QString& field)
{
    return QString::fromUtf8(decodeMountBytes(field.toUtf8()));
}

bool isBrowsableMountPoint(const QString& mountPoint)
{
    return mountPoint == QLatin1StringView("/") || mountPoint == QLatin1StringView("/home")
        || mountPoint.startsWith(QLatin1StringView("/media/"))
        || mountPoint.startsWith(QLatin1StringView("/run/media/"))
        || mountPoint.startsWith(QLatin1StringView("/mnt/"));
}

namespace {

// The process's working folder by the path's real bytes (QDir::setCurrent would lose those of
// a name that is not UTF-8). A folder that cannot be entered leaves it where it was.
void changeFolder(const QString& folder)
{
    if (::chdir(nativePath(folder).constData()) != 0) {
        // Gone or not enterable: the next listing reports it.
    }
}

// Labels of the file systems, from udev's links NAME -> device.
QHash<QString, QString> labelsByDevice(const QString& folder)
{
    QHash<QString, QString> labels;
    QDirIterator it(folder, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo link(it.next());
        QString name = link.fileName();
        name.replace("\\x20", " ");
        labels.insert(link.canonicalFilePath(), name);
    }
    return labels;
}

} // namespace

DriveTable::DriveTable(QString mountTable, QString labelsFolder)
    : mountTable_(std::move(mountTable))
    , labelsFolder_(std::move(labelsFolder))
{ }

DriveTable::~DriveTable()
{
    if (watch_ >= 0)
        ::close(watch_);
}

bool DriveTable::tableUnchanged() const
{
    if (watch_ < 0) {
        // Opened before the table is first read, so that no change after that read is missed.
        watch_ = ::open(QFile::encodeName(mountTable_).constData(), O_RDONLY | O_CLOEXEC);
        struct statfs where
        { };
        if (watch_ >= 0 && (::fstatfs(watch_, &where) != 0 || where.f_type != PROC_SUPER_MAGIC)) {
            ::close(watch_);
            watch_ = -1;
            pollable_ = false;
        }
        return false;
    }
    // The kernel marks its mount table's descriptor with a priority event once a file system
    // is mounted or unmounted, and clears the mark as it reports it.
    pollfd table { watch_, POLLPRI, 0 };
    return ::poll(&table, 1, 0) == 0;
}

namespace {

// When the labels' folder last changed (its links come and go with the labels), empty when
// there is none.
QByteArray labelsStamp(const QString& folder)
{
    struct stat info
    { };
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return QByteArray::number(qint64(info.st_ino)) + ' ' + QByteArray::number(info.st_mtim.tv_sec)
        + '.' + QByteArray::number(info.st_mtim.tv_nsec) + ' '
        + QByteArray::number(info.st_ctim.tv_sec) + '.' + QByteArray::number(info.st_ctim.tv_nsec);
}

} // namespace

QList<Drive> DriveTable::drives(Labels labels) const
{
    // The kernel's table, unchanged since it was read, is not read again: reading it costs
    // the kernel more than anything else here, and start-up asks nine times.
    if (pollable_ && !tableUnchanged())
        made_.reset();
    const bool lookAtLabels = !made_ || labels == Labels::LookAgain;
    QByteArray stamp = lookAtLabels ? labelsStamp(labelsFolder_) : made_->labelsStamp;
    if (pollable_ && made_ && made_->labelsStamp == stamp)
        return made_->drives;
    QFile file(mountTable_);
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Text | QIODevice::Unbuffered);
    // Bounded: a mount table is small; anything past 1 MB is not one. The kernel's table tells
    // no size: it is read a page at a time and kept no larger than it is.
    QByteArray table;
    std::array<char, 4096> page {};
    while (opened && table.size() < (1 << 20)) {
        const qint64 got
            = file.read(page.data(), std::min<qint64>(page.size(), (1 << 20) - table.size()));
        if (got <= 0)
            break;
        table.append(page.data(), got);
    }
    table.squeeze();
    if (made_ && opened && made_->table == table && made_->labelsStamp == stamp)
        return made_->drives;
    if (!lookAtLabels)
        stamp = labelsStamp(labelsFolder_); // the labels are read again below
    QList<Drive> result { Drive { "/", {} } };
    if (opened) {
        const QHash<QString, QString> labels = labelsByDevice(labelsFolder_);
        for (qsizetype start = 0; start < table.size();) {
            qsizetype end = table.indexOf('\n', start);
            if (end < 0)
                end = table.size();
            const auto [deviceField, mountField]
                = deviceAndMountPoint(QByteArrayView(table).sliced(start, end - start));
            start = end + 1;
            if (mountField.isEmpty())
                continue;
            const QString mountPoint = QString::fromUtf8(decodeMountBytes(mountField));
            if (!isBrowsableMountPoint(mountPoint))
                continue;
            const QString device
                = QFileInfo(QString::fromUtf8(decodeMountBytes(deviceField))).canonicalFilePath();
            Drive drive { mountPoint, labels.value(device) };
            const auto same = std::find(result.begin(), result.end(), drive);
            if (same == result.end())
                result.append(drive);
            else if (!drive.label.isEmpty())
                same->label = drive.label;
        }
    }
    std::sort(result.begin(), result.end(),
        [](const Drive& a, const Drive& b) { return a.mountPoint < b.mountPoint; });
    if (opened)
        made_ = Made { std::move(table), std::move(stamp), result };
    return result;
}

namespace {

bool holds(const QString& mountPoint, const QString& path)
{
    return mountPoint == "/" || path == mountPoint || path.startsWith(mountPoint + '/');
}

} // namespace

Drive DriveTable::driveOf(const QString& pathOrDrive) const
{
    const QList<Drive> all = drives();
    if (pathOrDrive.compare("C:", Qt::CaseInsensitive) == 0)
        return homeDrive();
    for (const Drive& d : all)
        if (d.text() == pathOrDrive)
            return d;
    const QString path = QDir::cleanPath(QDir::isAbsolutePath(pathOrDrive)
            ? pathOrDrive
            : QDir::current().absoluteFilePath(pathOrDrive));
    Drive best = all.front();
    for (const Drive& d : all)
        if (holds(d.mountPoint, path) && d.mountPoint.size() > best.mountPoint.size())
            best = d;
    return best;
}

Drive DriveTable::homeDrive() const
{
    return driveOf(QDir::homePath());
}

bool DriveTable::isReady(const Drive& drive) const
{
    DIR* dir = ::opendir(QFile::encodeName(drive.mountPoint).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

QString DriveTable::workingFolder(const Drive& drive) const
{
    const auto known = workingFolders_.constFind(drive.mountPoint);
    if (known != workingFolders_.cend() && QFileInfo(*known).isDir())
        return *known;
    // Where a drive starts: the process's folder on its own drive, the home folder on the
    // home drive, the mount point elsewhere (and wherever a folder has vanished).
    QString current = QDir::currentPath();
    if (QFileInfo(current).isDir() && driveOf(current) == drive)
        return current;
    if (homeDrive() == drive && QFileInfo(QDir::homePath()).isDir())
        return QDir::homePath();
    return drive.mountPoint;
}

void DriveTable::setWorkingFolder(const QString& folder)
{
    const Drive drive = driveOf(folder);
    const bool onWorkingDrive = driveOf(QDir::currentPath()) == drive;
    workingFolders_.insert(drive.mountPoint, folder);
    if (onWorkingDrive)
        changeFolder(folder);
}

void DriveTable::setWorkingDrive(const Drive& drive)
{
    changeFolder(workingFolder(drive));
}

} // namespace forms
