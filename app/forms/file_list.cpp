// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/file_list.h"

#include "app/forms/error.h"
#include "app/forms/event_guard.h"
#include "app/forms/name_match.h"
#include "app/forms/native_name.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace forms {

QStringList matchingNames(const QStringList& all, const QString& pattern)
{
    // "*.*" is every file, as on the platform the lists come from.
    if (pattern == "*.*" || pattern == "*")
        return all;
    const NamePattern match(pattern);
    QStringList names;
    for (const QString& name : all)
        if (match.matches(name))
            names.append(name);
    return names;
}

FileListBox::FileListBox(QWidget* parent, std::shared_ptr<FolderReader> reader, bool naturalOrder)
    : QListView(parent)
    , path_(QDir::currentPath())
    , reader_(reader ? std::move(reader) : std::make_shared<FolderReader>())
    , naturalOrder_(naturalOrder)
{
    // The model is set when the entries are first wanted (fillPending): a list that stays
    // hidden, as the window's playlist and PicFolder list do at start, never pays for it.
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    // Its owner sets it up before it is shown: the first listing waits until it is wanted.
    try {
        stage(path_.get(), pattern_.get());
    } catch (const Error&) {
        // The working folder vanished before start: the list stays empty until it changes.
    }
}

void FileListBox::read(const QString& folder, const QString& pattern)
{
    stage(folder, pattern);
    if (!isHidden())
        fillPending();
}

void FileListBox::stage(const QString& folder, const QString& pattern)
{
    if (folder.isEmpty())
        throw Error("Path not found");
    const QStringList& all = reader_->files(folder);
    listed_ = reader_->listed();
    viewport()->update();
    const Listing listing { folder, pattern, naturalOrder_, reader_->generation() };
    if (listing == shownListing_)
        pending_.reset();
    else
        pending_ = Pending { all, listing };
    clearSelection();
    setCurrentIndex({});
}

void FileListBox::fillPending() const
{
    if (model() != &model_)
        const_cast<FileListBox*>(this)->setModel(&model_);
    if (!pending_)
        return;
    // Sorting only the names that match costs less than sorting the whole folder.
    names_ = matchingNames(pending_->all, pending_->listing.pattern);
    naturalOrder_ ? naturalSort(names_) : names_.sort();
    pending_->listing.naturalOrder = naturalOrder_;
    shownListing_ = pending_->listing;
    pending_.reset();
    showNames();
}

int FileListBox::count() const
{
    fillPending();
    return static_cast<int>(names_.size());
}

QString FileListBox::entry(int index) const
{
    fillPending();
    return names_.value(index);
}

void FileListBox::selectAll()
{
    fillPending();
    QListView::selectAll();
}

void FileListBox::showEvent(QShowEvent* event)
{
    fillPending();
    QListView::showEvent(event);
}

void FileListBox::setPath(const QString& folder)
{
    const QString clean = QDir::cleanPath(
        QDir::isAbsolutePath(folder) ? folder : QDir::current().absoluteFilePath(folder));
    if (clean == path_.get())
        return;
    read(clean, pattern_.get()); // fails before the path changes
    path_.set(clean);
}

void FileListBox::setPattern(const QString& pattern)
{
    if (pattern == pattern_.get())
        return;
    pattern_.set(pattern);
    read(path_.get(), pattern);
}

void FileListBox::refresh()
{
    try {
        read(path_.get(), pattern_.get());
    } catch (const Error&) {
        // A folder that has vanished lists nothing; assigning a path is what fails.
        pending_.reset();
        names_.clear();
        showNames();
        shownListing_.reset();
    }
}

void FileListBox::addKnownFile(const QString& name)
{
    fillPending();
    struct stat info
    { };
    if (listed_ || names_.contains(name) || !NamePattern(pattern_.get()).matches(name)
        || ::stat(nativePath(QDir(path_.get()).filePath(name)).constData(), &info) != 0
        || !S_ISREG(info.st_mode))
        return;
    names_.append(name);
    showNames();
    shownListing_.reset();
}

void FileListBox::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (listed_)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4),
        Qt::AlignBottom | Qt::AlignHCenter | Qt::TextWordWrap,
        QStringLiteral("This folder cannot be listed."));
}

void FileListBox::showNames() const
{
    // A name that is not valid UTF-8 shows its stray bytes as replacement characters; the
    // entry keeps the real name.
    QStringList shown = names_;
    for (QString& name : shown)
        name = displayName(name);
    model_.setStringList(shown);
}

void FileListBox::setNaturalOrder(bool on)
{
    if (on == naturalOrder_)
        return;
    naturalOrder_ = on;
    if (pending_)
        return; // sorted so when it is filled
    const QString chosen = fileName();
    if (naturalOrder_)
        naturalSort(names_);
    else
        std::sort(names_.begin(), names_.end());
    showNames();
    if (shownListing_)
        shownListing_->naturalOrder = naturalOrder_;
    if (!chosen.isEmpty())
        setCurrentIndex(model_.index(static_cast<int>(names_.indexOf(chosen))));
}

int FileListBox::listIndex() const
{
    fillPending();
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

QString FileListBox::fileName() const
{
    const int index = listIndex();
    return index < 0 ? QString() : names_.value(index);
}

void FileListBox::setCurrentEntry(const QString& name)
{
    fillPending();
    const auto index = names_.indexOf(name);
    if (index >= 0)
        selectionModel()->setCurrentIndex(
            model_.index(static_cast<int>(index)), QItemSelectionModel::NoUpdate);
}

void FileListBox::setMultiSelect(bool on)
{
    setSelectionMode(on ? MultiSelection : SingleSelection);
}

bool FileListBox::selected(int index) const
{
    fillPending();
    return selectionModel()->isSelected(model_.index(index));
}

void FileListBox::setSelected(int index, bool on)
{
    if (index < 0 || index >= count())
        return;
    selectionModel()->select(
        model_.index(index), on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

QItemSelectionModel::SelectionFlags FileListBox::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    const auto command = QListView::selectionCommand(index, event);
    // A list of one selection keeps it: Ctrl with a click or the space bar does not take
    // the chosen entry away.
    if (selectionMode() == SingleSelection && command.testFlag(QItemSelectionModel::Deselect))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    // Moving to another entry with the arrow, Home, End or page keys chooses it: a click. The
    // click runs once the presses already waiting have moved the selection, so presses that
    // came in while a picture was loading fold into one click on the entry reached last.
    if (currentIndex() == before || listIndex() < 0 || keyClickPending_)
        return;
    keyClickPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            keyClickPending_ = false;
            if (listIndex() >= 0)
                runEvent(onClick);
        },
        Qt::QueuedConnection);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    if (clicks_.isClick(*event, indexAt(event->position().toPoint()).isValid()))
        runEvent(onClick);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    clicks_.doubleClicked();
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        runEvent(onDblClick);
}

} // namespace forms
