// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktop/Form4.h"

#include "app/dialog_parts.h"
#include "app/forms/event_guard.h"
#include "app/forms/services.h"
#include "app/platform/launcher.h"
#include "desktop/artwork.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>

namespace {

// Builds an About box with fixed contents and opens the home page when its button is clicked. The
// constructor places the widgets and makes the connection; nothing has to be loaded afterwards.
// The page and contact address come from build macros through two static functions, so they can be
// read without creating the box.
QLabel* heading(QWidget* parent, const QString& text, QPoint at)
{
    QLabel* shown = dialog::label(parent, text, at, dialog::blue);
    QFont bold = shown->font();
    bold.setPointSize(12);
    bold.setBold(true);
    shown->setFont(bold);
    dialog::setBackground(shown, dialog::paleGrey);
    // The label was sized for its first font; without this the larger bold text could be cut off.
    shown->adjustSize();
    return shown;
}

} // namespace

Form4::Form4(QWidget* main)
    : QWidget(main)
{
    dialog::makeDialog(this, "About...", 5295, 4095);

    Image1 = dialog::place(new QLabel(this), dialog::twips(240, 240, 1260, 2745));
    Image1->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Stretches the picture to fill the label whatever its own size; QLabel does not keep the
    // proportions when doing so.
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(artwork::product()));
    Label1 = heading(this, "Lumora Viewer 99", dialog::twipsPoint(1560, 240));
    // The texts are joined by the compiler, so LUMORA_BUILD has to be a string literal, not a
    // number.
    Label8 = heading(this, "Build " LUMORA_BUILD, dialog::twipsPoint(4080, 240));
    Label4 = dialog::label(this, "View images in a fast and efficient mode!!",
        dialog::twips(1560, 1200, 3135, 255), dialog::blue);

    Frame1 = dialog::place(new QGroupBox(this), dialog::twips(1560, 1440, 3375, 1575));
    Label5 = dialog::label(Frame1,
        "Click the button beside to browse my homepage for the Latest LMR information",
        dialog::twips(120, 240, 1995, 700), dialog::darkGrey); // three lines
    Label5->setWordWrap(true);
    Command2
        = dialog::pictureButton(Frame1, artwork::webButton(), dialog::twips(2400, 360, 855, 855));
    // Taken from the same function as the click uses, so the tip shows the address that will be
    // opened.
    Command2->setToolTip(homePage());
    Label6 = dialog::label(
        Frame1, "Email Address : ", dialog::twips(120, 960, 1215, 255), dialog::darkGrey);
    Label11 = dialog::label(
        Frame1, contactAddress(), dialog::twips(120, 1200, 2295, 255), dialog::blue);
    // Lets the address be marked with the mouse and copied; it is not a link.
    Label11->setTextInteractionFlags(Qt::TextSelectableByMouse);

    dialog::separator(this, 3600);
    Label2 = dialog::label(this, "Free to use and to pass on. Made for quick looks at pictures.",
        dialog::twipsPoint(240, 3720), dialog::darkBlue);

    dialog::onEvent(Command2, &QPushButton::clicked, this, &Form4::Command2_Click);
}

QString Form4::homePage()
{
    // QStringLiteral needs a literal at compile time, so the macro must expand to a quoted string.
    return QStringLiteral(LUMORA_HOME_PAGE);
}

QString Form4::contactAddress()
{
    return QStringLiteral(LUMORA_CONTACT);
}

void Form4::Command2_Click()
{
    // What the browser makes of it is not looked at; the box stays as it is.
    forms::services().launcher().open(homePage(), QCoreApplication::applicationDirPath());
}
