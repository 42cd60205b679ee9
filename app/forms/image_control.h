// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/forms/click_rule.h"
#include "app/picture/picture.h"

namespace forms {

// The image control: a picture placed in its container's pixel scale with single-precision
// position and size. Stretch off: the control takes the picture's natural size. Stretch on:
// the picture is drawn smoothly scaled to the control's size.
//
// The control keeps the picture's pixels prepared at the size it draws them, made when the
// picture, the size or stretch changes (and only when that changes the drawn pixels), so a
// paint only draws. A hidden control prepares when it is shown again. A scaled picture is
// prepared in the screen's own pixels (twice as many each way on a screen of twice the
// density), so its fine detail stays sharp; one at its natural size keeps its own pixels.
class ImageControl : public QWidget
{
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);

    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& picture);

    bool stretch() const { return stretch_; }
    void setStretch(bool on);

    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return width_; }
    float height() const { return height_; }
    void setLeft(float left) { place(left, top_, width_, height_); }
    void setTop(float top) { place(left_, top, width_, height_); }
    void setWidth(float width) { place(left_, top_, width, height_); }
    void setHeight(float height) { place(left_, top_, width_, height); }
    void place(float left, float top, float width, float height);

    // A single line round the control; the picture is drawn inside it.
    void setBorder(bool on);

    // The visible property of its own (not whether its window is shown).
    bool visible() const { return !isHidden(); }
    void setVisible(bool visible) override;

    // The size the picture is drawn at: the inside of the control when stretched, otherwise
    // the picture's natural size (cut off by the control).
    QSize drawnSize() const;

    // The pixels a stretched control without a border, placed at `width` x `height`, prepares
    // its picture in on a screen of device pixel ratio `ratio` (see Picture::render).
    static QSize stretchedPixels(float width, float height, qreal ratio);

    // While a Hold lives, changes prepare nothing; the pixels are prepared once, for where
    // the changes ended, when the last hold ends. For handlers that pass through sizes that
    // are never drawn (stretch switched off just before a new picture is loaded).
    class Hold
    {
    public:
        explicit Hold(ImageControl& control);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ImageControl& control_;
    };

    std::function<void()> onClick;
    // The pointer moved with the left button held, by this much on the screen since the last
    // move. A press and release that moved farther than a drag's start is no click.
    std::function<void(QPoint moved)> onDrag;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect inside() const;
    void prepare();

    ClickRule clicks_;
    QPoint pressedAt_, draggedTo_; // on the screen
    bool dragged_ = false;
    Picture picture_;
    bool stretch_ = false;
    bool border_ = false;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    QImage prepared_;
    std::optional<QSize> preparedSize_; // the drawn size prepared_ was made for
    qreal preparedRatio_ = 1; // and the device pixel ratio
    int holds_ = 0;
};

} // namespace forms
