// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

namespace forms {

enum class MsgIcon { None, Critical, Question };

// Modal message boxes with an OK button. The program shows them; tests record them.
class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual void show(const QString& text, MsgIcon icon, const QString& caption) = 0;
};

// The title a message box gets when it is given no caption.
inline const QString applicationTitle = QStringLiteral("Lumora Viewer 99");
// The caption the viewer gives most of its messages.
inline const QString viewerCaption = QStringLiteral("Lumora Viewer");

// Shows a message through the registered service; an empty caption gives the title.
void MsgBox(const QString& text, MsgIcon icon = MsgIcon::None, const QString& caption = {});

// The program's own service: a modal QMessageBox over the active window.
class DialogMessageService : public MessageService
{
public:
    void show(const QString& text, MsgIcon icon, const QString& caption) override;
};

} // namespace forms
