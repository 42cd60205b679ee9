// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>

class Form1;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The properties dialog: the three slideshow-information boxes, each stored at its click,
// and the buttons that open the default-folder, tray start-up and speed dialogs.
class Form11 : public QWidget
{
    Q_OBJECT
public:
    explicit Form11(Form1& main);

    void Form_Load();
    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Command1_Click(); // the default folder dialog
    void Command2_Click(); // the tray start-up dialog
    void Command3_Click(); // the speed dialog

    QGroupBox* Frame1 = nullptr; // "Start Up Setting "
    QGroupBox* Frame2 = nullptr; // "Default Folder to Load"
    QGroupBox* Frame3 = nullptr; // "Minimize to Systray "
    QGroupBox* Frame4 = nullptr; // "SlideShow"
    QGroupBox* Frame5 = nullptr; // "Adjust Speed of SlideShow"
    QGroupBox* Frame6 = nullptr; // "Show Information for Full Screen SlideShow"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr; // "File Location"
    QLabel* Label5 = nullptr; // "File Size"
    QLabel* Label6 = nullptr; // "Image Size (In Pixel)"
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QCheckBox* Check1 = nullptr; // "Locate"
    QCheckBox* Check2 = nullptr; // "FileSize"
    QCheckBox* Check3 = nullptr; // "ImageSize"

private:
    // Stores the box's state as "1" or "0"; a box whose value cannot be stored goes back.
    void storeBox(QCheckBox* box, const char* name);

    Form1& main_;
};
