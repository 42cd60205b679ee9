#include "app/forms/dir_list.h"

#include "app/forms/drives.h"
#include "app/forms/error.h"
#include "app/forms/event_guard.h"
#include "app/forms/folder_reader.h"
#include "app/forms/name_match.h"
#include "app/forms/native_name.h"
#include "app/forms/services.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>

namespace forms {

namespace {

constexpr int pathRole = Qt::UserRole;

QString absoluteFolder(const QString& folder)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

} // namespace

DirListBox::DirListBox(QWidget* parent, std::shared_ptr<FolderReader> reader)
    : QListWidget(parent)
    , path_(QDir::currentPath())
    , reader_(reader ? std::move(reader) : std::make_shared<FolderReader>())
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
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirIcon);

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
            = new QListWidgetItem(openIcon, QString(depth++ * 2, ' ') + displayName(name), this);
        item->setData(pathRole, ancestor);
    }
    const QString indent(depth * 2, ' ');
    const QString base = path_.endsWith('/') ? path_ : path_ + '/';
    for (const QString& name : subs) {
        auto* item = new QListWidgetItem(closedIcon, indent + displayName(name), this);
        item->setData(pathRole, base + name);
    }
    setCurrentRow(static_cast<int>(chain.size()) - 1);
    setUpdatesEnabled(true);
}

void openWorkingDrive(DirListBox& folders, const QString& drive)
{
    folders.openDrive(drive);
    DriveTable& drives = services().drives();
    drives.setWorkingDrive(drives.driveOf(drive));
}

} // namespace forms
