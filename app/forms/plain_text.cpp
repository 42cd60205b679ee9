// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/plain_text.h"

#include <QLabel>
#include <QMessageBox>

namespace forms {

QLabel* plainLabel(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    return label;
}

void plainMessage(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
}

QString plainToolTip(const QString& text)
{
    // Escaping keeps the text's own angle brackets visible, while white-space:pre keeps runs of
    // blanks and stops the line from wrapping.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace forms
