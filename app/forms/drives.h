// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace forms {

// A mounted file system a person browses; plays the role of a drive.
struct Drive
{
    QString mountPoint; // "/", "/media/usb", ...
    QString label; // the file system's label, or empty

    // The text a drive list shows: the mount point, with the label when there is one.
    QString text() const { return label.isEmpty() ? mountPoint : mountPoint + " [" + label + "]"; }
    bool operator==(const Drive& other) const { return mountPoint == other.mountPoint; }
};

// The drives, read from a mount table, with the working folder of each and the process's
// working drive. The drive holding the home folder plays drive "C:".
class DriveTable
{
public:
    explicit DriveTable(QString mountTable = QStringLiteral("/proc/self/mounts"),
        QString labelsFolder = QStringLiteral("/dev/disk/by-label"));
    virtual ~DriveTable();
    DriveTable(const DriveTable&) = delete;
    DriveTable& operator=(const DriveTable&) = delete;

    // Whether the labels are looked at again: they change without a mount too, so the drive
    // list looks each time it is filled; the rest take those it last found.
    enum class Labels { Known, LookAgain };
    // The drives in mount-point order, read from the table now.
    QList<Drive> drives(Labels labels = Labels::Known) const;
    Drive homeDrive() const;
    // The drive that `pathOrDrive` names: a drive's text, "C:" (the home folder's drive), or
    // any path (the drive whose mount point holds it).
    Drive driveOf(const QString& pathOrDrive) const;
    // A drive whose mount point cannot be listed is not ready.
    bool isReady(const Drive& drive) const;

    // The folder last made current on the drive, or where it starts.
    QString workingFolder(const Drive& drive) const;
    // Makes `folder` the working folder of its drive; of the process too when that drive is
    // the working drive.
    void setWorkingFolder(const QString& folder);
    // Makes the drive the working drive: the process's working folder becomes its working folder.
    void setWorkingDrive(const Drive& drive);

private:
    // The drives last made from the table, kept while neither the table nor the labels' folder
    // (when it is looked at) has changed: start-up and each folder refresh ask several times.
    struct Made
    {
        QByteArray table;
        QByteArray labelsStamp;
        QList<Drive> drives;
    };

    // False when the table may have changed since it was last read. A kernel's mount table is
    // watched through a descriptor of its own; any other table (a file) is read every time.
    bool tableUnchanged() const;

    QString mountTable_;
    QString labelsFolder_; // the udev links NAME -> device
    QHash<QString, QString> workingFolders_; // mount point -> folder
    mutable std::optional<Made> made_;
    mutable int watch_ = -1; // the kernel's table, open to be told of its changes
    mutable bool pollable_ = true; // until the table is found not to be the kernel's
};

// Helpers of the mount table format, exposed for tests.
QString decodeMountField(const QString& field);
bool isBrowsableMountPoint(const QString& mountPoint);

} // namespace forms
