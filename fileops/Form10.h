// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>
#include <array>

class Form1;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace forms {
class DirListBox;
class DriveListBox;
class FileListBox;
} // namespace forms

// Copy to a chosen folder: a small dialog, kept above the main window, that copies the main
// window's selected file into the folder it shows, file after file, and remembers that folder
// as "CopyPath". It has no close button and refuses a close request: Cancel is the way out.
class Form10 : public QWidget
{
    Q_OBJECT
public:
    explicit Form10(Form1& main);

    void Form_Load();
    void Dir1_Change();
    void Drive1_Change();
    void Command1_Click(); // OK
    void Command2_Click(); // Cancel
    // Closes the dialog without remembering its folder: the main window has closed.
    void unload();

    QGroupBox* Frame1 = nullptr; // "To"
    QLabel* Label2 = nullptr; // "Please Select a file from the main screen"
    QLabel* Picture1 = nullptr; // the copy icon
    QLabel* Label1 = nullptr; // the destination folder, in dark blue
    forms::DriveListBox* Drive1 = nullptr;
    forms::DirListBox* Dir1 = nullptr;
    forms::FileListBox* File1 = nullptr; // hidden: mirrors Dir1, the destination
    QLabel* Label3 = nullptr; // hidden: the caption kept while "Copying..." is shown
    std::array<QFrame*, 3> Line1 {}; // the etched separator: Line1[0] white, Line1[2] grey
    QPushButton* Command1 = nullptr; // "&OK"
    QPushButton* Command2 = nullptr; // "&Cancel"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Form1& main_;
    bool unloading_ = false; // set by Cancel, the one way to close the dialog
    bool followingFolder_ = false; // the drive list is being set to the folder's drive
    bool recoveringDrive_ = false;
};
