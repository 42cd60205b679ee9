// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QComboBox>
#include <functional>

namespace forms {

// The drive list: its drive is a drive's text. Assigning any path selects that path's drive;
// a real change runs the change handler inside the assignment.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    QString drive() const { return currentText(); }
    void setDrive(const QString& pathOrDrive);

    std::function<void()> onChange;

protected:
    void showPopup() override;

private:
    void fill();
    int shown_ = -1; // the drive last reported, so a change is told once
};

} // namespace forms
