// SPDX-License-Identifier: GPL-2.0-or-later
#include "fileops/Form10.h"

#include "app/Form1.h"
#include "app/dialog_parts.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/error.h"
#include "app/forms/event_guard.h"
#include "app/forms/file_list.h"
#include "app/forms/files.h"
#include "app/forms/folder_reader.h"
#include "app/forms/messages.h"
#include "app/forms/plain_text.h"
#include "app/forms/screen.h"
#include "app/forms/services.h"
#include "app/paths.h"
#include "app/settings/Registry.h"
#include "fileops/copy_icon.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>

namespace {

void rememberCopyPath(const QString& folder)
{
    Registry::WriteRegString(
        Registry::HKEY_CURRENT_USER, Registry::settingsKey, "CopyPath", folder);
}

const QString copyFailedText = QStringLiteral(
    "1) The File is not accessible!  OR    2) Make sure the folder is not the same as the "
    "original folder!  OR   3)Make Sure your storage media has enough disk space ");

} // namespace

Form10::Form10(Form1& main)
    // A title and a border: no close, minimise or maximise button. Above ordinary windows.
    : QWidget(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , main_(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Select the Destination Folder");
    const QRect form = dialog::twips(0, 0, 3495, 4695);
    setFixedSize(form.size());
    QFont small = font();
    small.setPixelSize(10);
    setFont(small);

    Frame1 = dialog::place(new QGroupBox("To", this), form);
    // As wide as the frame leaves it, so that the sentence shows whole in this font.
    Label2 = dialog::place(new QLabel("Please Select a file from the main screen", Frame1),
        dialog::twips(240, 240, 3495 - 240 - 45, 255));
    Picture1 = new QLabel(Frame1);
    Picture1->setPixmap(QPixmap::fromImage(copyIcon()));
    Picture1->move(dialog::twips(240, 600, 0, 0).topLeft());
    Picture1->adjustSize(); // as large as its picture
    Label1
        = dialog::place(forms::plainLabel(new QLabel(Frame1)), dialog::twips(720, 480, 2565, 555));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dialog::setTextColour(Label1, dialog::darkBlue);

    Drive1 = dialog::place(new forms::DriveListBox(Frame1), dialog::twips(360, 1080, 2655, 315));
    const auto reader = std::make_shared<forms::FolderReader>(); // one read for both lists
    Dir1 = dialog::place(
        new forms::DirListBox(Frame1, reader), dialog::twips(360, 1440, 2655, 2565));
    File1 = dialog::place(
        new forms::FileListBox(Frame1, reader), dialog::twips(1320, 1800, 1455, 1065));
    File1->hide();
    dialog::setBackground(Drive1, dialog::paleGrey);
    dialog::setBackground(Dir1, dialog::paleGrey);
    try {
        File1->setPath(Dir1->path());
    } catch (const forms::Error&) {
        // The current folder cannot be listed: the load finds out.
    }
    Label3
        = dialog::place(forms::plainLabel(new QLabel(Frame1)), dialog::twips(3120, 1800, 255, 255));
    Label3->hide();

    const dialog::EtchedLine line = dialog::separator(Frame1, 4080);
    Line1[0] = line.white;
    Line1[2] = line.grey;
    Command1 = dialog::place(new QPushButton("&OK", Frame1), dialog::twips(1080, 4200, 1095, 375));
    Command2
        = dialog::place(new QPushButton("&Cancel", Frame1), dialog::twips(2280, 4200, 975, 375));

    const QSize screen = forms::services().screen().sizeInTwips() / forms::twipsPerPixel;
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);

    Dir1->onChange = [this] { Dir1_Change(); };
    Drive1->onChange = [this] { Drive1_Change(); };
    dialog::onEvent(Command1, &QPushButton::clicked, this, &Form10::Command1_Click);
    dialog::onEvent(Command2, &QPushButton::clicked, this, &Form10::Command2_Click);
}

void Form10::Form_Load()
{
    // The close command and the topmost state are the window's own flags.
    try {
        const QString copyPath = Registry::ReadRegString(
            Registry::HKEY_CURRENT_USER, Registry::settingsKey, "CopyPath");
        if (!copyPath.isEmpty())
            Dir1->setPath(copyPath);
        setWindowTitle("Copy File From " + main_.Dir1->path());
        Label1->setText(Dir1->path());
    } catch (const forms::Error&) {
        forms::MsgBox("Last Path not found", forms::MsgIcon::Critical, forms::viewerCaption);
    }
}

void Form10::Dir1_Change()
{
    {
        // The drive list shows the folder's drive; the folder stays where it is, also on a
        // drive other than the one shown before.
        const QScopedValueRollback following(followingFolder_, true);
        Drive1->setDrive(Dir1->path());
    }
    File1->setPath(Dir1->path());
    Label1->setText(Dir1->path());
}

void Form10::Drive1_Change()
{
    if (followingFolder_)
        return;
    try {
        forms::openWorkingDrive(*Dir1, Drive1->drive());
    } catch (const forms::Error&) {
        forms::MsgBox(
            "Device is not accessible or ready", forms::MsgIcon::Critical, forms::viewerCaption);
        // Back to drive C:, then the drive list shows the drive of the folder shown. Bounded:
        // a drive C: that fails too ends the recovery here.
        if (recoveringDrive_)
            return;
        const QScopedValueRollback recovering(recoveringDrive_, true);
        try {
            Drive1->setDrive("C:");
            Drive1->setDrive(Dir1->path());
        } catch (const forms::Error&) { }
    }
}

void Form10::Command1_Click()
{
    try {
        const QString name = main_.File1->fileName();
        const QString source = joinPath(main_.File1->path(), name);
        const QString target = joinPath(File1->path(), name);
        if (main_.Label7->text().isEmpty()) {
            forms::MsgBox("No File Selected!", forms::MsgIcon::Critical, forms::viewerCaption);
            return;
        }
        Label3->setText(windowTitle());
        setWindowTitle("Copying...");
        forms::copyFile(source, target);
        setWindowTitle(Label3->text());
        forms::MsgBox("Process Completed!", forms::MsgIcon::None, "Copy...");
        rememberCopyPath(Dir1->path());
    } catch (const forms::Error& failure) {
        // The three causes to check, then the system's own reason for this failure.
        forms::MsgBox(copyFailedText + "\n\n" + failure.message(), forms::MsgIcon::Critical,
            forms::applicationTitle);
        setWindowTitle(Label3->text());
    }
}

void Form10::Command2_Click()
{
    rememberCopyPath(Dir1->path());
    unload();
}

void Form10::unload()
{
    unloading_ = true;
    close();
}

void Form10::closeEvent(QCloseEvent* event)
{
    if (unloading_)
        event->accept();
    else
        event->ignore(); // the window manager's close request: refused
}
