// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QComboBox>
#include <functional>

namespace forms {

// A drop-down list that allows no typing: its text is always one of its entries. Choosing
// another entry, by the user or by assigning the text, runs the click handler.
class DropDownList : public QComboBox
{
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent = nullptr);

    QString text() const { return currentText(); }
    // Selects the entry with this text. Throws forms::Error when there is none.
    void setText(const QString& text);

    std::function<void()> onClick;
};

} // namespace forms
