// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>

class Form1;
class QLabel;
class QPushButton;

namespace forms {
class DirListBox;
class DriveListBox;
} // namespace forms

// The default folder dialog: stores the folder open in its list as "AutoJump", or clears it,
// and enables or disables the main window's jump to it at once.
class Form2 : public QWidget
{
    Q_OBJECT
public:
    explicit Form2(Form1& main);

    void Form_Load();
    void Drive1_Change();
    void Command1_Click(); // "&OK"
    void Command2_Click(); // "&Cancel"
    void Command3_Click(); // "&Disabled "

    QLabel* Label2 = nullptr; // "Please Select a folder and then click "OK" button"
    QLabel* Label1 = nullptr; // "Current Default Folder :"
    QLabel* Label4 = nullptr; // the default folder, when one is set
    QLabel* Label5 = nullptr; // "Disabled!", when none is set
    forms::DriveListBox* Drive1 = nullptr;
    forms::DirListBox* Dir1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

private:
    Form1& main_;
    bool restoringDrive_ = false; // the drive list goes back to the folder's drive
};
