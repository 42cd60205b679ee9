// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/forms/event_guard.h"

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QString>
#include <functional>

class QFrame;
class QGroupBox;
class QPushButton;

// What the windows are built from: places in twips, the dialog font, the guarded handler call,
// colours, framed groups, labels, picture buttons, the etched separator line, and the store
// of a setting that says so when the hive file cannot be written.
namespace dialog {

inline const QColor blue(0, 0, 0xFF);
inline const QColor darkBlue(0, 0, 0xC0);
inline const QColor darkGrey(0x40, 0x40, 0x40);
inline const QColor lightGrey(0xC0, 0xC0, 0xC0);
inline const QColor paleGrey(0xE0, 0xE0, 0xE0);

// Twips to pixels, 15 to the pixel, rounded to the nearest pixel with halves to even: the
// runtime's rule for a real number made whole. Every window is placed through it.
int pixels(int twips);
// A place given in twips, in pixels.
QRect twips(int left, int top, int width, int height);
QPoint twipsPoint(int left, int top);

template <typename W> W* place(W* widget, QRect where)
{
    widget->setGeometry(where);
    return widget;
}

// A top-level dialog of the main window: a fixed border with a close button only, not in the
// task bar, of a fixed inner size in twips, unloaded when closed. It never ends the program.
void makeDialog(QWidget* dialog, const QString& caption, int widthTwips, int heightTwips);
// Places a dialog in the middle of its owner, or of the screen when there is none.
void centreOn(QWidget* dialog, const QWidget* owner);
// Shows a dialog, or brings it forward when it is open already.
void bringForward(QWidget* dialog);

// The dialogs' font: a sans serif of the classic dialog font's metrics where there is one,
// 11 pixels high (8 points at 96 dots per inch), so the texts fit the places laid out for them.
void useDialogFont(QWidget* widget);

// Connects a signal of a control to a handler of its window, run through the event guard.
template <typename Window, typename Control, typename Signal>
void onEvent(Control* control, Signal signal, Window* window, void (Window::*handler)())
{
    QObject::connect(control, signal, window,
        [window, handler] { forms::runEvent([window, handler] { (window->*handler)(); }); });
}

void setTextColour(QWidget* widget, QColor colour);
void setBackground(QWidget* widget, QColor colour);

// A frame whose caption is drawn in dark blue; what it holds keeps black text.
QGroupBox* frame(QWidget* parent, const QString& caption, QRect where);
QLabel* label(QWidget* parent, const QString& text, QRect where, QColor colour = Qt::black);
// A label as wide and high as its text.
QLabel* label(QWidget* parent, const QString& text, QPoint at, QColor colour = Qt::black);
// A square button showing only a picture.
QPushButton* pictureButton(QWidget* parent, const QImage& picture, QRect where);
// The etched line across a window: grey over white.
struct EtchedLine
{
    QFrame* white;
    QFrame* grey;
};
EtchedLine separator(QWidget* parent, int topTwips);

// A label whose click runs a handler.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Stores a value of the viewer's settings. When it cannot be stored, a critical message box
// says so and names the file, and false comes back: the caller then changes nothing else.
bool storeSetting(const QString& name, const QString& text);

} // namespace dialog
