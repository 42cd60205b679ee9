// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QListView>
#include <QStringListModel>
#include <functional>

#include <memory>
#include <optional>

#include "app/forms/click_rule.h"
#include "app/forms/folder_reader.h"
#include "app/forms/guarded_value.h"

namespace forms {

// The file list: the files of `Path` that match `Pattern`, in natural order. Setting the
// path or the pattern re-reads it and clears the selection. Choosing an entry by mouse or
// keyboard is a click; by keyboard, the click comes once the waiting key presses are handled.
// The folder is read when asked; a hidden list matches, sorts and shows what was read only
// once its entries are wanted (it is shown, or asked about them), and a new list not before
// it is first read or asked: a large folder's names are sorted and shown once, by the lists
// that show them.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    // Lists that show the same folder share one reader, so a folder is read once for all
    // of them (none given: a reader of its own).
    // `naturalOrder` is the order of the first listing (see setNaturalOrder).
    explicit FileListBox(QWidget* parent = nullptr, std::shared_ptr<FolderReader> reader = nullptr,
        bool naturalOrder = false);

    QString path() const { return path_.get(); }
    QString pattern() const { return pattern_.get(); }
    // Both throw forms::Error when the folder cannot be listed.
    void setPath(const QString& folder);
    void setPattern(const QString& pattern);
    // Reads the folder again; one that can no longer be listed lists nothing.
    void refresh();
    // False for a folder that may be entered but not listed; the list then says so, and
    // shows only the files named to it by addKnownFile().
    bool folderListed() const { return listed_; }
    // Lists a file of such a folder, known by its name, when it matches the pattern.
    void addKnownFile(const QString& name);

    // The selected entry's name ("" when none) and its index (-1 when none). Names are the
    // folder's own bytes (native_name.h); the list shows them through displayName().
    QString fileName() const;
    int listIndex() const;
    int count() const;
    QString entry(int index) const;

    // Puts the list's current position on the entry `name` without choosing it (no entry is
    // selected), so that the next arrow key moves on from there. Nothing when it is not listed.
    void setCurrentEntry(const QString& name);

    // Off: names in plain code order. On: in natural order, as a person expects.
    void setNaturalOrder(bool on);

    // Several entries may be selected at once in multi-select mode.
    void setMultiSelect(bool on);
    bool selected(int index) const;
    void setSelected(int index, bool on);

    void selectAll() override;

    std::function<void()> onClick;
    std::function<void()> onDblClick;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event) const override;

private:
    // Reads the folder (throws when it cannot be listed) and shows what matches, at once
    // unless the list is hidden.
    void read(const QString& folder, const QString& pattern);
    // Reads the folder and keeps what to list of it for later.
    void stage(const QString& folder, const QString& pattern);
    // Sets the model when first called, then matches, sorts and shows the names read last, if
    // that is still to be done.
    void fillPending() const;
    void showNames() const;

    // What the shown names were listed from: asked for again with nothing changed, the list
    // keeps them instead of matching and showing every name again.
    struct Listing
    {
        QString folder;
        QString pattern;
        bool naturalOrder = false;
        quint64 generation = 0;
        bool operator==(const Listing&) const = default;
    };

    // A listing read but not yet shown: the folder's names as read, and what to list of them.
    struct Pending
    {
        QStringList all;
        Listing listing;
    };

    GuardedValue<QString> path_;
    GuardedValue<QString> pattern_ { QStringLiteral("*.*") };
    // Filled when first wanted, also through a const accessor: logically the list's state.
    mutable QStringList names_;
    mutable QStringListModel model_;
    mutable std::optional<Pending> pending_;
    std::shared_ptr<FolderReader> reader_;
    ClickRule clicks_;
    bool keyClickPending_ = false; // a click for a selection moved by key is on its way
    bool naturalOrder_ = false;
    bool listed_ = true;
    mutable std::optional<Listing> shownListing_;
};

// The names of `all` that match `pattern`, in their order.
QStringList matchingNames(const QStringList& all, const QString& pattern);

} // namespace forms
