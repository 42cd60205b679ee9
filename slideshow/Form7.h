// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QMainWindow>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class Form1;
enum class Speed;
enum class PicCategory;

// The option window of a paused full-screen slideshow: continue, cancel or end the program,
// copy the picture on show into a category folder, or pick another speed.
class Form7 : public QMainWindow
{
    Q_OBJECT
public:
    explicit Form7(Form1& owner);

    void Command1_Click(); // Cancel
    void Command2_Click(); // Continue
    void Command3_Click(); // Exit
    void temp1_Click();
    void h1_Click();
    void f1_Click();
    void pp1_Click();
    void fu1_Click();
    void fastest1_Click();
    void fast1_Click();
    void medium1_Click();
    void slow1_Click();
    void slowest1_Click();

    QFrame* Frame1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QMenu* copy1 = nullptr;
    QAction *temp1 = nullptr, *h1 = nullptr, *f1 = nullptr, *pp1 = nullptr, *fu1 = nullptr;
    QMenu* speed1 = nullptr;
    QAction *fastest1 = nullptr, *fast1 = nullptr, *medium1 = nullptr, *slow1 = nullptr,
            *slowest1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseSpeed(Speed speed);
    // Copies the slide the full-screen show shows into the category.
    void copyShownSlide(PicCategory category);

    Form1& owner_;
};
