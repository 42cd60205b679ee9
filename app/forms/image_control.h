#pragma once

#include <QWidget>
#include <functional>

#include "app/forms/click_rule.h"
#include "app/picture/picture.h"

namespace forms {

// The image control: a picture placed in its container's pixel scale with single-precision
// position and size. Stretch off: the control takes the picture's natural size. Stretch on:
// the picture is drawn smoothly scaled to the control's size.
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

    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ClickRule clicks_;
    Picture picture_;
    bool stretch_ = false;
    bool border_ = false;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

} // namespace forms
