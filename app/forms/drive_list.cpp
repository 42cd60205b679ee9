// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/drive_list.h"

#include "app/forms/drives.h"
#include "app/forms/event_guard.h"
#include "app/forms/services.h"

#include <QDir>
#include <QSignalBlocker>

namespace forms {

// Lists the mounted drives and runs onChange when the chosen row differs from shown_: a user's
// choice comes through the signal and runEvent, while setDrive blocks the signal and calls the
// handler directly, so its exceptions reach the caller.
DriveListBox::DriveListBox(QWidget* parent)
    : QComboBox(parent)
{
    fill();
    const QSignalBlocker block(this);
    setCurrentIndex(findText(services().drives().driveOf(QDir::currentPath()).text()));
    shown_ = currentIndex();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == shown_)
            return;
        shown_ = index;
        runEvent(onChange);
    });
}

void DriveListBox::fill()
{
    const QString current = currentText();
    const QSignalBlocker block(this);
    clear();
    for (const Drive& d : services().drives().drives(DriveTable::Labels::LookAgain))
        addItem(d.text());
    setCurrentIndex(std::max(0, findText(current)));
}

void DriveListBox::showPopup()
{
    // Drives come and go: the list is read again each time it opens.
    fill();
    // Rows may have moved: mounting /media/usb shifts /mnt/data from row 1 to 2, and a stale 1
    // would make choosing /media/usb look like no change.
    shown_ = currentIndex();
    QComboBox::showPopup();
}

void DriveListBox::setDrive(const QString& pathOrDrive)
{
    const QString text = services().drives().driveOf(pathOrDrive).text();
    int index = findText(text);
    if (index < 0) {
        fill();
        shown_ = currentIndex();
        index = findText(text);
    }
    if (index == shown_)
        return;
    {
        const QSignalBlocker block(this);
        setCurrentIndex(index);
    }
    // Set first, so a handler that assigns this same drive again returns early instead of
    // recursing.
    shown_ = index;
    if (onChange)
        onChange();
}

} // namespace forms
