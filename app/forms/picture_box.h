// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QFrame>
#include <functional>

#include "app/forms/click_rule.h"

namespace forms {

// The picture box: a bordered pane whose inner area, measured in pixels, holds image
// controls. `inner()` is the parent for what it shows.
class PictureBox : public QFrame
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    QWidget* inner() const { return inner_; }
    int innerWidth() const { return contentsRect().width(); }
    int innerHeight() const { return contentsRect().height(); }

    std::function<void()> onClick;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ClickRule clicks_;
    QWidget* inner_;
};

} // namespace forms
