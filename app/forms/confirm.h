// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

namespace forms {

// A question answered Yes or No, No being the default. The program asks it in a dialog;
// tests answer it themselves.
class ConfirmationService
{
public:
    virtual ~ConfirmationService() = default;
    // True when the answer is Yes.
    virtual bool confirm(const QString& text, const QString& caption) = 0;
};

// The program's own service: a modal QMessageBox with Yes and No over the active window.
class DialogConfirmation : public ConfirmationService
{
public:
    bool confirm(const QString& text, const QString& caption) override;
};

} // namespace forms
