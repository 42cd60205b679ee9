// SPDX-License-Identifier: GPL-2.0-or-later
// The PicFolder commands: copying the picture in hand into a category folder from the File
// menu and from a paused window-mode show, and the dialog that creates the PicFolder.
#include "app/Form1.h"

#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/files.h"
#include "app/forms/messages.h"
#include "app/paths.h"
#include "fileops/Form12.h"
#include "fileops/picfolder.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>

namespace {

// Runs one step of the copy; a step that fails is skipped and the next one runs.
template <typename Step> void skipOnFailure(Step step)
{
    try {
        step();
    } catch (const forms::Error&) { }
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    return first.exists() && second.exists()
        && first.canonicalFilePath() == second.canonicalFilePath();
}

} // namespace

void Form1::wirePicFolder()
{
    wire(temp1, &Form1::temp1_Click);
    wire(home1, &Form1::home1_Click);
    wire(work1, &Form1::work1_Click);
    wire(per1, &Form1::per1_Click);
    wire(future1, &Form1::future1_Click);
    wire(temp2, &Form1::temp2_Click);
    wire(home2, &Form1::home2_Click);
    wire(work2, &Form1::work2_Click);
    wire(per2, &Form1::per2_Click);
    wire(future2, &Form1::future2_Click);
    wire(go1, &Form1::go1_Click);
}

QString Form1::openCategoryFolder(PicCategory category)
{
    QString folder = categoryFolder(category);
    skipOnFailure([] { forms::makeFolder(picFolder()); });
    skipOnFailure([&] { forms::makeFolder(folder); });
    skipOnFailure([&] { File3->setPath(folder); });
    return folder;
}

void Form1::copyBrowsedToCategory(PicCategory category)
{
    const QString name = File1->fileName();
    const QString from = joinPath(File1->path(), name);
    const QString folder = openCategoryFolder(category);
    if (Label7->text().isEmpty()) {
        forms::MsgBox("No File Selected!", forms::MsgIcon::Critical, forms::viewerCaption);
        return;
    }
    copyIntoCategory(category, folder, from, name);
}

void Form1::copyToCategory(PicCategory category, const QString& from, const QString& name)
{
    copyIntoCategory(category, openCategoryFolder(category), from, name);
}

void Form1::copyIntoCategory(
    PicCategory category, const QString& folder, const QString& from, const QString& name)
{
    // Into the category folder, even when the destination list could not go there.
    const QString to = joinPath(folder, name);
    const QString caption = completionCaption(category);
    if (name.isEmpty()) {
        // A show paused before its first picture, with no earlier show to name one.
        forms::MsgBox("No File Selected!", forms::MsgIcon::Critical, caption);
        return;
    }
    if (sameFile(from, to)) {
        forms::MsgBox(name + " is already in " + folder + ".", forms::MsgIcon::None, caption);
        return;
    }
    try {
        forms::copyFile(from, to);
    } catch (const forms::Error& failure) {
        forms::MsgBox(QString("Could not copy %1 to %2: %3").arg(from, folder, failure.message()),
            forms::MsgIcon::Critical, caption);
        return;
    }
    forms::MsgBox("Process Completed!", forms::MsgIcon::None, caption);
}

void Form1::temp1_Click()
{
    copyBrowsedToCategory(PicCategory::Temp);
}

void Form1::home1_Click()
{
    copyBrowsedToCategory(PicCategory::HomePage);
}

void Form1::work1_Click()
{
    copyBrowsedToCategory(PicCategory::ForWork);
}

void Form1::per1_Click()
{
    copyBrowsedToCategory(PicCategory::Personal);
}

void Form1::future1_Click()
{
    copyBrowsedToCategory(PicCategory::FutureUse);
}

void Form1::temp2_Click()
{
    copyToCategory(PicCategory::Temp, Label12->text(), Label13->text());
}

void Form1::home2_Click()
{
    copyToCategory(PicCategory::HomePage, Label12->text(), Label13->text());
}

void Form1::work2_Click()
{
    copyToCategory(PicCategory::ForWork, Label12->text(), Label13->text());
}

void Form1::per2_Click()
{
    copyToCategory(PicCategory::Personal, Label12->text(), Label13->text());
}

void Form1::future2_Click()
{
    copyToCategory(PicCategory::FutureUse, Label12->text(), Label13->text());
}

void Form1::go1_Click()
{
    if (!form12_)
        form12_ = new Form12(*this); // deletes itself when closed
    form12_->show();
    form12_->raise();
    form12_->activateWindow();
}

Form12* Form1::form12() const
{
    return form12_;
}
