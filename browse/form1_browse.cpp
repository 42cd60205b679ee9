// SPDX-License-Identifier: GPL-2.0-or-later
// The folder browser: the folder refresh, drive changes, the filter and the folder commands.
#include "app/Form1.h"
#include "app/info_text.h"

#include "app/filter.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/drives.h"
#include "app/forms/drop_down.h"
#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/messages.h"
#include "app/forms/native_name.h"
#include "app/forms/services.h"
#include "app/settings/Registry.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <functional>

void Form1::wireBrowse()
{
    wire(refresh1, &Form1::refresh1_Click);
    wire(goto1, &Form1::goto1_Click);
    Drive1->onChange = [this] { Drive1_Change(); };
    Dir1->onChange = [this] { Dir1_Change(); };
    Combo1->onClick = [this] { Combo1_Click(); };
}

namespace {

// Marks a recovery as running for as long as it lives, so that a failure inside it is
// passed up instead of starting the same recovery again.
class RecoveryMark
{
public:
    explicit RecoveryMark(int& depth)
        : depth_(depth)
    {
        ++depth_;
    }
    ~RecoveryMark() { --depth_; }
    RecoveryMark(const RecoveryMark&) = delete;
    RecoveryMark& operator=(const RecoveryMark&) = delete;

private:
    int& depth_;
};

} // namespace

void Form1::Dir1_Change()
{
    // The pane is drawn once, as this ends: never the old picture at its natural size.
    const forms::ImageControl::Hold once(*Image1);
    try {
        Dir1->refresh();
        File1->refresh();
        File2->refresh();
        File3->refresh();
        Label3->setText("");
        if (Act1->isChecked())
            Image1->setStretch(false);
        if (auto1->isChecked())
            Image1->setStretch(false);
        File1->setPath(Dir1->path());
        File2->setPath(Dir1->path());
        Image1->setPicture(Picture2);
        Form_Resize();
        setWindowTitle(titlePrefix + forms::displayName(Dir1->path()));
        Label7->setText("");
        Label8->setText("");
        Label9->setText("");
        forms::services().drives().setWorkingFolder(File1->path());
    } catch (const forms::Error&) {
        // A failure inside this recovery goes up to the recovery already running.
        if (refreshRecoveries_ > 0)
            throw;
        const RecoveryMark mark(refreshRecoveries_);
        // Opens a folder, refreshes and applies the filter again; false when the folder
        // cannot be listed either (the refresh inside passes its failure up to here).
        const auto reopen = [this](const std::function<void()>& open) {
            try {
                open();
                Dir1_Change();
                Combo1_Change();
                return true;
            } catch (const forms::Error&) {
                return false;
            }
        };
        if (reopen([this] {
                Drive1_Change();
                Dir1->openDrive(Drive1->drive());
            }))
            return;
        // The drive's working folder is often the folder that just failed: then the drive's
        // mount point, then the home folder. The path goes first, so that the refresh makes
        // it the working folder of its drive before the drive list moves there.
        const QString mountPoint = forms::services().drives().driveOf(Drive1->drive()).mountPoint;
        for (const QString& folder : { mountPoint, QDir::homePath() }) {
            if (reopen([this, &folder] {
                    Dir1->setPath(folder);
                    Drive1->setDrive(folder);
                }))
                return;
        }
        // Nothing can be listed: the browser stays as it is.
    }
}

void Form1::Drive1_Change()
{
    try {
        forms::openWorkingDrive(*Dir1, Drive1->drive());
    } catch (const forms::Error&) {
        forms::MsgBox(
            "Device is not accessible or ready", forms::MsgIcon::Critical, forms::viewerCaption);
        // Back to drive C:, then the drive list shows the drive of the folder shown. Bounded:
        // a drive C: that fails too ends the recovery here.
        if (driveRecoveries_ > 0)
            return;
        const RecoveryMark mark(driveRecoveries_);
        try {
            Drive1->setDrive("C:");
            Drive1->setDrive(Dir1->path());
        } catch (const forms::Error&) { }
    }
}

void Form1::Combo1_Click()
{
    const QString pattern = patternOfFilter(Combo1->text());
    File1->setPattern(pattern);
    File2->setPattern(pattern);
    Dir1_Change();
}

void Form1::Combo1_Change()
{
    try {
        Combo1_Click();
    } catch (const forms::Error&) {
        forms::MsgBox("This action is not allowed in this application!", forms::MsgIcon::Critical,
            "Lumora Viewer -Error");
        // The full pattern can fail on the same folder; the refresh runs either way.
        try {
            Combo1->setText(Label1->text());
        } catch (const forms::Error&) { }
        try {
            Dir1_Change();
        } catch (const forms::Error&) {
            // Only inside a folder recovery, which goes on with its next folder.
        }
    }
}

void Form1::refresh1_Click()
{
    Dir1_Change();
}

void Form1::goto1_Click()
{
    const QString autoJump
        = Registry::ReadRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, "AutoJump");
    if (autoJump.isEmpty()) {
        goto1->setEnabled(false);
        return;
    }
    try {
        goto1->setEnabled(true);
        Dir1->setPath(autoJump);
        Drive1->setDrive(Dir1->path());
    } catch (const forms::Error&) {
        // The default folder is gone: only the refresh below.
    }
    Dir1_Change();
}
