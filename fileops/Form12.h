// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class Form1;

// "Creat/View PicFolder": one button that creates the PicFolder with its five category
// folders and turns the browser to it.
class Form12 : public QDialog
{
    Q_OBJECT
public:
    explicit Form12(Form1& owner);

    void Command1_Click();

    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Frame2 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label2 = nullptr; // the PicFolder's path
    QLabel* Picture1 = nullptr; // the five category folders
    QLabel* Label3 = nullptr;

private:
    Form1& owner_;
};
