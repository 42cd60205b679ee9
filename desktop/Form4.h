// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

// The About box: the product, its build, the contact address and a button that opens the home
// page in the web browser. Its contents are fixed.
class Form4 : public QWidget
{
    Q_OBJECT
public:
    explicit Form4(QWidget* main);

    void Command2_Click(); // opens the home page

    // The build's settings.
    static QString homePage();
    static QString contactAddress();

    QLabel* Image1 = nullptr; // the product picture
    QLabel* Label1 = nullptr; // "Lumora Viewer 99"
    QLabel* Label8 = nullptr; // "Build 100"
    QLabel* Label4 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label6 = nullptr; // "Email Address : "
    QLabel* Label11 = nullptr; // the contact address
    QLabel* Label2 = nullptr; // the notice line
};
