// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace dialog {
class ClickLabel;
}

// The tray start-up dialog: whether the program starts with its window in the system tray
// ("TrayIcon"). The choice acts at the next start.
class Form5 : public QWidget
{
    Q_OBJECT
public:
    explicit Form5(QWidget* main);

    void Form_Load();
    void Label2_Click();
    void Label3_Click();
    void Command1_Click(); // "&OK"
    void Command2_Click(); // "&Cancel"

    QLabel* Picture1 = nullptr; // the picture strip
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option2 = nullptr; // "Enabled"
    QRadioButton* Option1 = nullptr; // "Disabled"
    dialog::ClickLabel* Label2 = nullptr; // "Enabled"
    dialog::ClickLabel* Label3 = nullptr; // "Disabled"
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};
