// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/messages.h"

#include "app/forms/plain_text.h"
#include "app/forms/services.h"

#include <QApplication>
#include <QMessageBox>

namespace forms {

void MsgBox(const QString& text, MsgIcon icon, const QString& caption)
{
    // isEmpty() is true for a null string too, so the default argument and an explicit empty
    // caption both give the title.
    services().messages().show(text, icon, caption.isEmpty() ? applicationTitle : caption);
}

void DialogMessageService::show(const QString& text, MsgIcon icon, const QString& caption)
{
    const auto qtIcon = icon == MsgIcon::Critical ? QMessageBox::Critical
        : icon == MsgIcon::Question               ? QMessageBox::Question
                                                  : QMessageBox::NoIcon;
    // With no active window the parent is null and the box stands on its own.
    QMessageBox box(qtIcon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    plainMessage(box);
    // Runs a nested event loop: show() returns only once the box is closed.
    box.exec();
}

} // namespace forms
