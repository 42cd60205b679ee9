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
#include "slideshow/Form6.h"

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

void Form1::copyToCategory(PicCategory category, CopySource source)
{
    QString from, name;
    if (source == CopySource::Browser) {
        name = File1->fileName();
        from = joinPath(File1->path(), name);
    }
    const QString folder = categoryFolder(category);
    skipOnFailure([] { forms::makeFolder(picFolder()); });
    skipOnFailure([&] { forms::makeFolder(folder); });
    skipOnFailure([&] { File3->setPath(folder); });
    if (source == CopySource::WindowShow) {
        from = Label12->text();
        name = Label13->text();
    } else if (source == CopySource::FullScreenShow && form6_) {
        from = form6_->Label1->text();
        name = form6_->Label4->text();
    }
    // Into the category folder, even when the destination list could not go there.
    const QString to = joinPath(folder, name);
    if (source == CopySource::Browser && Label7->text().isEmpty()) {
        forms::MsgBox("No File Selected!", forms::MsgIcon::Critical, "Lumora Viewer");
        return;
    }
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
    copyToCategory(PicCategory::Temp, CopySource::Browser);
}

void Form1::home1_Click()
{
    copyToCategory(PicCategory::HomePage, CopySource::Browser);
}

void Form1::work1_Click()
{
    copyToCategory(PicCategory::ForWork, CopySource::Browser);
}

void Form1::per1_Click()
{
    copyToCategory(PicCategory::Personal, CopySource::Browser);
}

void Form1::future1_Click()
{
    copyToCategory(PicCategory::FutureUse, CopySource::Browser);
}

void Form1::temp2_Click()
{
    copyToCategory(PicCategory::Temp, CopySource::WindowShow);
}

void Form1::home2_Click()
{
    copyToCategory(PicCategory::HomePage, CopySource::WindowShow);
}

void Form1::work2_Click()
{
    copyToCategory(PicCategory::ForWork, CopySource::WindowShow);
}

void Form1::per2_Click()
{
    copyToCategory(PicCategory::Personal, CopySource::WindowShow);
}

void Form1::future2_Click()
{
    copyToCategory(PicCategory::FutureUse, CopySource::WindowShow);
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
