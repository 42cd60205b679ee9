// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class Form1;
struct SpeedLevel;

// "Adjust the Speed of Slide Show": five buttons for the speed levels and one for the
// optimised level. Each applies its level to the window-mode show's timer and the speed
// holder, saves it and closes the dialog; the marker shows the level in force when it opened.
class Form3 : public QDialog
{
    Q_OBJECT
public:
    explicit Form3(Form1& owner);

    void Form_Load();
    void Command6_Click(); // Fastest
    void Command1_Click(); // Fast
    void Command2_Click(); // Medium
    void Command3_Click(); // Slow
    void Command5_Click(); // Slowest
    void Command4_Click(); // optimised

    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QPushButton *Command6 = nullptr, *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr,
                *Command5 = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr, *Image4 = nullptr,
           *Image5 = nullptr; // the markers, one under each button
    QGroupBox* Frame3 = nullptr;
    QPushButton* Command4 = nullptr;
    QFrame* Frame4 = nullptr;
    QLabel* Label5 = nullptr; // "Enabled" or "Disabled"

private:
    void apply(const SpeedLevel& level);

    Form1& owner_;
};
