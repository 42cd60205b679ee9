// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/confirm.h"

#include "app/forms/plain_text.h"

#include <QApplication>
#include <QMessageBox>

namespace forms {

bool DialogConfirmation::confirm(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
        QApplication::activeWindow());
    plainMessage(box);
    // Return pressed without choosing a button answers No.
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box counts as No too, so only the Yes button makes the result true.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace forms
