// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/drop_down.h"

#include "app/forms/error.h"
#include "app/forms/event_guard.h"

#include <QSignalBlocker>

namespace forms {

// Runs onClick for a new selection: the user's goes through runEvent, which reports exceptions,
// while setText blocks the signal and calls the handler itself, letting them reach the caller.
DropDownList::DropDownList(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    // The user choosing another entry; choosing the one shown changes nothing.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { runEvent(onClick); });
}

void DropDownList::setText(const QString& text)
{
    // Matches the whole text, case included: "Red" does not find "red".
    const int index = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0)
        throw Error("'Text' property is read-only");
    if (index == currentIndex())
        return;
    {
        const QSignalBlocker block(this);
        setCurrentIndex(index);
    }
    if (onClick)
        onClick();
}

} // namespace forms
