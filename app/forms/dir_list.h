// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QIcon>
#include <QListWidget>
#include <functional>
#include <memory>

namespace forms {

class FolderReader;

// The folder list: the folder's ancestors from the root down, then its sub-folders. A single
// click highlights an entry, a double click (or Return) opens it. Assigning a path opens it;
// a real change runs the change handler inside the assignment.
class DirListBox : public QListWidget
{
    Q_OBJECT
public:
    // Lists that show the same folder share one reader, so a folder is read once for all
    // of them (none given: a reader of its own).
    explicit DirListBox(QWidget* parent = nullptr, std::shared_ptr<FolderReader> reader = nullptr);

    QString path() const { return path_; }
    // Opens `folder`. Throws forms::Error when it is missing or cannot be listed.
    void setPath(const QString& folder);
    // Opens the working folder of the drive whose text is given. Throws forms::Error when
    // the drive is not ready.
    void openDrive(const QString& driveText);
    // Lists the folder again. Throws forms::Error when it can no longer be listed.
    void refresh();

    std::function<void()> onChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(const QString& folder);
    void fill(const QStringList& subFolders);
    void openEntry(QListWidgetItem* item);

    QString path_;
    // What the entries were last made from: a refresh that finds the same folder and the same
    // sub-folders keeps them and only highlights the folder again.
    QString filledPath_;
    QStringList filledSubs_;
    int folderRow_ = -1;
    std::shared_ptr<FolderReader> reader_;
    const QIcon openIcon_;
    const QIcon closedIcon_;
};

// What a change in a drive list does: `drive`'s working folder opened in `folders`, then that
// drive made the working drive. Throws forms::Error when the drive is not ready.
void openWorkingDrive(DirListBox& folders, const QString& drive);

} // namespace forms
