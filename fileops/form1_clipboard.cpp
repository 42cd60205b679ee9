// SPDX-License-Identifier: GPL-2.0-or-later
// The picture in the pane to the clipboard, and a picture from the clipboard into the pane.
#include "app/Form1.h"

#include "app/forms/clipboard.h"
#include "app/forms/error.h"
#include "app/forms/image_control.h"
#include "app/forms/messages.h"
#include "app/forms/services.h"
#include "app/info_text.h"

#include <QAction>
#include <QLabel>
#include <optional>

void Form1::wireClipboard()
{
    wire(clip1, &Form1::clip1_Click);
    wire(view2, &Form1::view2_Click);
}

void Form1::clip1_Click()
{
    try {
        if (Label7->text().isEmpty()) {
            forms::MsgBox("Please Select A File", forms::MsgIcon::Critical, forms::viewerCaption);
            return;
        }
        // The whole picture at its natural size, not what the pane draws of it, and only the
        // picture on show: from a file changed since it was decoded, nothing.
        const std::optional<QImage> picture = Image1->picture().fullFromSameFile();
        if (!picture) {
            forms::MsgBox("The picture has changed on disk since it was shown. Nothing was put "
                          "on the clipboard.",
                forms::MsgIcon::Critical, forms::viewerCaption);
            return;
        }
        if (picture->isNull())
            throw forms::Error("Invalid picture");
        forms::services().clipboard().setBitmap(*picture);
        forms::MsgBox("Process Completed!", forms::MsgIcon::None, forms::viewerCaption);
    } catch (const forms::Error&) {
        forms::MsgBox("Invalid Clipboard Format!", forms::MsgIcon::Critical, forms::viewerCaption);
    }
}

void Form1::view2_Click()
{
    try {
        forms::ClipboardService& clipboard = forms::services().clipboard();
        if (!clipboard.hasBitmap()) {
            forms::MsgBox(
                "No Image is found in ClipBoard", forms::MsgIcon::Question, forms::viewerCaption);
            return;
        }
        // Read before anything changes: a picture over the bound is refused with nothing lost.
        const QImage pasted = clipboard.bitmap();
        Dir1_Change();
        setWindowTitle(titlePrefix + "Untitled");
        if (pasted.isNull()) // taken off the clipboard meanwhile, or unreadable
            throw forms::Error("Invalid Clipboard Format");
        Image1->setPicture(forms::Picture::fromImage(pasted));
        if (Act1->isChecked())
            Image1->setStretch(false);
        if (auto1->isChecked()) {
            Image1->setStretch(false);
            Image1->hide(); // until the fit below shows it again
        }
        Label9->setText(pixelSizeText(Image1->width(), Image1->height()));
        if (auto1->isChecked())
            Form_Resize2();
        else
            Form_Resize();
    } catch (const forms::ClipboardPictureTooLarge& e) {
        forms::MsgBox(e.message(), forms::MsgIcon::Critical, forms::viewerCaption);
    } catch (const forms::Error&) {
        forms::MsgBox("Invalid Clipboard Format!", forms::MsgIcon::Critical, forms::viewerCaption);
    }
}
