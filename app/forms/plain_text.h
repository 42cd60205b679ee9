// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class QLabel;
class QMessageBox;
class QString;

namespace forms {

// Texts that may hold a file or folder name are shown as they stand: Qt guesses rich text
// otherwise, and a name such as "<b>x.bmp" turns bold or "<font color=white>x.bmp" vanishes.
// Every label and message box that shows a name is made plain through these.

// Makes `label` show its text as plain text; gives the label back, for use where it is built.
QLabel* plainLabel(QLabel* label);
// The same for a message box's text.
void plainMessage(QMessageBox& box);
// A tool tip that shows `text` as it stands (tool tips guess rich text too).
QString plainToolTip(const QString& text);

} // namespace forms
