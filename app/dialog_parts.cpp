// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/dialog_parts.h"

#include "app/forms/conversions.h"
#include "app/forms/event_guard.h"
#include "app/forms/messages.h"
#include "app/forms/screen.h"
#include "app/forms/services.h"
#include "app/settings/Registry.h"
#include "app/settings/hive_registry.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>

namespace dialog {

namespace {

// Builds and styles the widgets that the windows share, with places reckoned in twips and colours
// set through palettes. twips() makes the rectangles that place() applies, and frame, label and
// pictureButton build on place() and setTextColour. The widgets created here are children of the
// given parent, which deletes them. A click on a ClickLabel runs its handler through the event
// guard, and storeSetting tells the user when a value could not be written.
QFrame* line(QWidget* parent, int top, int thickness, QColor colour)
{
    auto* drawn = new QFrame(parent);
    // Takes the parent's width at this moment: give the parent its size first, as a later resize
    // does not lengthen the line.
    drawn->setGeometry(0, top, parent->width(), thickness);
    drawn->setFrameShape(QFrame::NoFrame);
    setBackground(drawn, colour);
    return drawn;
}

} // namespace

int pixels(int twips)
{
    // Divides as double: 233 twips are 15.53 and give 16 pixels, where a whole-number division
    // would give 15.
    return forms::toInt32(double(twips) / forms::twipsPerPixel);
}

QRect twips(int left, int top, int width, int height)
{
    // Position and size are rounded separately, so left 8 and width 8 end at 1 + 1 = 2 pixels
    // although 16 twips alone round to 1.
    return { pixels(left), pixels(top), pixels(width), pixels(height) };
}

QPoint twipsPoint(int left, int top)
{
    return { pixels(left), pixels(top) };
}

void makeDialog(QWidget* dialog, const QString& caption, int widthTwips, int heightTwips)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Closing deletes the object, so a dialog must be made with new, and a plain pointer kept to
    // it dangles after the close.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    dialog->setWindowTitle(caption);
    dialog->setFixedSize(pixels(widthTwips), pixels(heightTwips));
    useDialogFont(dialog);
}

void useDialogFont(QWidget* widget)
{
    QFont font = widget->font();
    font.setFamilies({ "Liberation Sans", "Arial", "Helvetica", "Nimbus Sans" });
    font.setPixelSize(11);
    widget->setFont(font);
}

void centreOn(QWidget* dialog, const QWidget* owner)
{
    QRect area;
    // A hidden owner counts as none. The frame geometry includes the title bar.
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else
        area = QRect(QPoint(0, 0), forms::services().screen().sizeInTwips() / forms::twipsPerPixel);
    // Uses the dialog's present size, so makeDialog has to come first. Around the point (400,
    // 300), a 200 x 100 dialog goes to (300, 250).
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

void bringForward(QWidget* dialog)
{
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void setTextColour(QWidget* widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setBackground(QWidget* widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    // Without this a plain child widget does not paint its own Window colour and its parent shows
    // through.
    widget->setAutoFillBackground(true);
}

QGroupBox* frame(QWidget* parent, const QString& caption, QRect where)
{
    auto* box = place(new QGroupBox(caption, parent), where);
    setTextColour(box, darkBlue);
    return box;
}

QLabel* label(QWidget* parent, const QString& text, QRect where, QColor colour)
{
    auto* shown = place(new QLabel(text, parent), where);
    shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColour(shown, colour);
    return shown;
}

QLabel* label(QWidget* parent, const QString& text, QPoint at, QColor colour)
{
    QLabel* shown = label(parent, text, QRect(at, QSize()), colour);
    // Measures with the font in force now, so the parent's font must be set before; a later change
    // of text does not resize the label.
    shown->adjustSize();
    return shown;
}

QPushButton* pictureButton(QWidget* parent, const QImage& picture, QRect where)
{
    auto* button = place(new QPushButton(parent), where);
    button->setIcon(QIcon(QPixmap::fromImage(picture)));
    // Leaves 4 pixels on each side: a 32 x 32 button shows its picture at 24 x 24.
    button->setIconSize(where.size() - QSize(8, 8));
    setTextColour(button, Qt::black);
    return button;
}

EtchedLine separator(QWidget* parent, int topTwips)
{
    const int top = pixels(topTwips);
    // Made first so that the grey line, a later sibling, lies above it and covers its upper row;
    // white shows only in the row below.
    QFrame* const white = line(parent, top, 2, Qt::white);
    return { white, line(parent, top, 1, QColor(0x80, 0x80, 0x80)) };
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label cancels the click, and an unset handler is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && onClick)
        forms::runEvent(onClick);
}

bool storeSetting(const QString& name, const QString& text)
{
    if (Registry::TryWriteRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, name, text))
        return true;
    forms::MsgBox("The setting could not be saved: " + HiveRegistry::defaultHivePath()
            + " cannot be written. Nothing was changed.",
        forms::MsgIcon::Critical, forms::viewerCaption);
    return false;
}

} // namespace dialog
