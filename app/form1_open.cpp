// SPDX-License-Identifier: GPL-2.0-or-later
// Showing a file or folder given on the command line, or handed over by a later start, the
// way the user reaches one: its folder in the browser, then the file chosen in File1 and
// shown as a click shows it.
#include "app/Form1.h"

#include "app/command_line.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/drop_down.h"
#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/messages.h"
#include "app/forms/services.h"

#include <QGuiApplication>
#include <QLabel>

namespace {

int entryOf(const forms::FileListBox& list, const QString& name)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.entry(i) == name)
            return i;
    return -1;
}

} // namespace

void Form1::openPath(const QString& path)
{
    openPath(examinePath(path));
}

void Form1::openPath(const GivenPath& given)
{
    const QString& path = given.path;
    const QString& folder = given.folder;
    const QString& name = given.fileName;
    try {
        Dir1->setPath(folder); // runs Dir1_Change when the folder changes
        Drive1->setDrive(Dir1->path()); // runs Drive1_Change when the drive changes
    } catch (const forms::Error& error) {
        forms::MsgBox(cannotOpenText(path, error.message()), forms::MsgIcon::Critical);
        return;
    }
    if (name.isEmpty())
        return;

    // The full picture pattern when another filter hides the file, and a fresh read when the
    // file came after the last one.
    // A folder that cannot be listed still lists the file given by its name.
    const auto find = [this, known = name] {
        File1->addKnownFile(known);
        return entryOf(*File1, known);
    };
    int row = find();
    if (row < 0) {
        Combo1->setText(Label1->text());
        row = find();
    }
    if (row < 0) {
        Dir1_Change();
        row = find();
    }
    if (row < 0) {
        // Not named as a picture of a known type: refused as a click refuses a file that is
        // not a picture, which leaves the browser as it is now.
        forms::MsgBox(
            "This File Type is not supported yet in this version or the file is not accessible!",
            forms::MsgIcon::None, forms::viewerCaption);
        return;
    }
    File1->setCurrentIndex(File1->model()->index(row, 0));
    File1->scrollTo(File1->currentIndex());
    File1_Click();
}

void Form1::comeToFront()
{
    if (isInTray())
        comeBackFromTray();
    else
        comeForward();
}

void Form1::comeForward()
{
    if (isInTray())
        return;
    // A Wayland compositor lets no client undo its minimising: the window is shown anew.
    if (isMinimized() && QGuiApplication::platformName().startsWith("wayland"))
        hide();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
