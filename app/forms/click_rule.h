// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QMouseEvent>

namespace forms {

// When a release of the mouse is a click: the left button, released over the control. The
// release that ends a double click is no click of its own.
class ClickRule
{
public:
    void doubleClicked() { inDoubleClick_ = true; }
    bool isClick(const QMouseEvent& release, bool overControl)
    {
        if (release.button() != Qt::LeftButton)
            return false;
        if (inDoubleClick_) {
            inDoubleClick_ = false;
            return false;
        }
        return overControl;
    }

private:
    bool inDoubleClick_ = false;
};

} // namespace forms
