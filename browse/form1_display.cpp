// SPDX-License-Identifier: GPL-2.0-or-later
// Showing the clicked file: the picture, its size, date, pixel size and the caption.
#include "app/Form1.h"

#include "app/fit.h"
#include "app/forms/busy_wait.h"
#include "app/forms/conversions.h"
#include "app/forms/drop_down.h"
#include "app/forms/error.h"
#include "app/forms/file_list.h"
#include "app/forms/files.h"
#include "app/forms/image_control.h"
#include "app/forms/messages.h"
#include "app/forms/native_name.h"
#include "app/info_text.h"
#include "app/paths.h"
#include "app/picture/picture_preparer.h"

#include <QAction>
#include <QLabel>

void Form1::wireDisplay()
{
    File1->onClick = [this] { File1_Click(); };
}

void Form1::prepareNeighbours(QSize drawBound)
{
    const int shown = File1->listIndex();
    const int step = shown < shownIndex_ ? -1 : 1;
    shownIndex_ = shown;
    // At actual size a picture is decoded whole: too large to hold ahead.
    if (drawBound.isEmpty())
        return;
    preparer_->cancelPending();
    // Ahead as far as the workers decode while a held key moves on, and two back.
    QList<int> offsets;
    for (int ahead = 1; ahead <= preparer_->workers() + 1; ++ahead)
        offsets << ahead * step;
    offsets << -step << -2 * step;
    for (const int offset : offsets) {
        const int index = shown + offset;
        if (index >= 0 && index < File1->count())
            preparer_->prepare(joinPath(File1->path(), File1->entry(index)), drawBound);
    }
}

QSize Form1::paneDrawBound() const
{
    return Act1->isChecked()
        ? QSize()
        : inDevicePixels(QSize(static_cast<int>(fitBoxWidth), static_cast<int>(fitBoxHeight)));
}

void Form1::File1_Click()
{
    // A slow picture is decoded before any step changes the pane: meanwhile the window is
    // drawn as it stands and input waits. The load below takes it.
    if (!File1->fileName().isEmpty())
        forms::waitBusy(
            preparer_->decoding(joinPath(File1->path(), File1->fileName()), paneDrawBound()));
    // The pane is drawn once, as this ends: never the old picture at its natural size.
    const forms::ImageControl::Hold once(*Image1);
    if (Act1->isChecked())
        Image1->setStretch(false);
    if (auto1->isChecked()) {
        Image1->setStretch(false);
        Image1->hide(); // until the fit below shows it again
    }
    try {
        if (File1->fileName().isEmpty())
            return;
        const QString p = joinPath(File1->path(), File1->fileName());
        // Decode only what the pane draws.
        const QSize drawn = paneDrawBound();
        Image1->setPicture(preparer_->load(p, drawn));
        Label7->setText(sizeText(forms::fileLength(p)));
        Label9->setText(pixelSizeText(Image1->width(), Image1->height()));
        if (auto1->isChecked())
            Form_Resize2();
        else
            Form_Resize();
        Label8->setText(forms::dateToText(forms::fileDateTime(p)));
        setWindowTitle(titlePrefix + forms::displayName(p));
        Label3->setText(p);
        prepareNeighbours(drawn);
    } catch (const forms::Error& error) {
        const QString folder = File1->path();
        const QString failed = File1->fileName();
        // A picture refused for its size is no file of an unknown type: it says why.
        const auto* tooLarge = dynamic_cast<const forms::TooLargeError*>(&error);
        forms::MsgBox(tooLarge
                ? "The picture is too large to show!\n" + tooLarge->message()
                : QStringLiteral("This File Type is not supported yet in this version or the "
                                 "file is not accessible!"),
            forms::MsgIcon::None, forms::viewerCaption);
        // The filter's own refresh fails when the folder can no longer be listed; the refresh
        // below recovers from that.
        try {
            Combo1->setText(Label1->text());
        } catch (const forms::Error&) { }
        Dir1_Change();
        // The refresh cleared the selection; the keyboard goes on from the entry that failed,
        // which stays unchosen.
        if (File1->path() == folder)
            File1->setCurrentEntry(failed);
    }
}
