// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/dir_list.h"

#include "app/forms/drawn_icon.h"
#include "app/forms/drives.h"
#include "app/forms/error.h"
#include "app/forms/event_guard.h"
#include "app/forms/folder_reader.h"
#include "app/forms/name_match.h"
#include "app/forms/native_name.h"
#include "app/forms/services.h"

#include <QDir>
#include <QKeyEvent>
#include <algorithm>

namespace forms {

namespace {

constexpr int pathRole = Qt::UserRole;

QString absoluteFolder(const QString& folder)
{
    return QDir::cleanPath(
        QDir::isAbsolutePath(folder) ? folder : QDir::current().absoluteFilePath(folder));
}

// A folder, drawn at 16 x 16 logical pixels for both usual pixel ratios: the style's own
// icons are read from several image files each time they are asked for, which took longer
// than the rest of the main window's start.
QIcon drawnFolderIcon(bool open)
{
    return drawnIcon(16, [open](QPainter& painter) {
        painter.setPen(QPen(QColor(150, 115, 30), 1.0));
        painter.setBrush(QColor(222, 184, 80));
        // The tab and the back.
        painter.drawPolygon(QPolygonF(
            { { 1.5, 3.5 }, { 6.5, 3.5 }, { 8, 5 }, { 14.5, 5 }, { 14.5, 13.5 }, { 1.5, 13.5 } }));
        painter.setBrush(QColor(245, 212, 110));
        if (open)
            painter.drawPolygon(
                QPolygonF({ { 3.5, 7.5 }, { 15.5, 7.5 }, { 13, 13.5 }, { 1.5, 13.5 } }));
        else
            painter.drawRect(QRectF(1.5, 6.5, 13, 7));
    });
}

} // namespace

DirListBox::DirListBox(QWidget* parent, std::shared_ptr<FolderReader> reader)
    : QListWidget(parent)
    , path_(QDir::currentPath())
    , reader_(reader ? std::move(reader) : std::make_shared<FolderReader>())
    , openIcon_(drawnFolderIcon(true))
    , closedIcon_(drawnFolderIcon(false))
{
    setUniformItemSizes(true);
    setIconSize(QSize(16, 16));
    // A double click opens, whatever the desktop's single-click setting; so does Return.
    connect(this, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem* item) { runEvent([&] { openEntry(item); }); });
    try {
        refresh();
    } catch (const Error&) {
        // The working folder vanished before start: the list stays empty until it changes.
    }
}

void DirListBox::openEntry(QListWidgetItem* item)
{
    if (item)
        setPath(item->data(pathRole).toString());
}

void DirListBox::setPath(const QString& folder)
{
    if (folder.isEmpty())
        throw Error("Path not found");
    open(absoluteFolder(folder));
}

void DirListBox::openDrive(const QString& driveText)
{
    DriveTable& drives = services().drives();
    const Drive drive = drives.driveOf(driveText);
    if (!drives.isReady(drive))
        throw Error("Device unavailable");
    open(drives.workingFolder(drive));
}

void DirListBox::open(const QString& folder)
{
    if (folder == path_)
        return;
    const QStringList subs = reader_->folders(folder); // fails before anything changes
    path_ = folder;
    fill(subs);
    if (onChange)
        onChange();
}

void DirListBox::refresh()
{
    fill(reader_->folders(path_));
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        runEvent([&] { openEntry(currentItem()); });
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirListBox::fill(const QStringList& subs)
{
    if (path_ == filledPath_ && subs == filledSubs_) {
        setCurrentRow(folderRow_);
        if (isVisible())
            scrollTo(currentIndex()); // as a list made anew scrolls to its highlighted folder
        return;
    }
    setUpdatesEnabled(false);
    clear();
    // The ancestors, from the root down to the folder itself, each indented one step more.
    QStringList chain;
    for (QDir d(path_);;) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    qsizetype depth = 0;
    for (const QString& ancestor : chain) {
        const QString name = ancestor == "/" ? QStringLiteral("/") : QDir(ancestor).dirName();
        auto* item
            = new QListWidgetItem(openIcon_, QString(depth++ * 2, ' ') + displayName(name), this);
        item->setData(pathRole, ancestor);
    }
    const QString indent(depth * 2, ' ');
    const QString base = path_.endsWith('/') ? path_ : path_ + '/';
    for (const QString& name : subs) {
        auto* item = new QListWidgetItem(closedIcon_, indent + displayName(name), this);
        item->setData(pathRole, base + name);
    }
    folderRow_ = static_cast<int>(chain.size()) - 1;
    setCurrentRow(folderRow_);
    filledPath_ = path_;
    filledSubs_ = subs;
    setUpdatesEnabled(true);
}

void openWorkingDrive(DirListBox& folders, const QString& drive)
{
    folders.openDrive(drive);
    DriveTable& drives = services().drives();
    drives.setWorkingDrive(drives.driveOf(drive));
}

} // namespace forms
