// SPDX-License-Identifier: GPL-2.0-or-later
#include "fileops/Form12.h"

#include "app/Form1.h"
#include "app/dialog_parts.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/error.h"
#include "app/forms/event_guard.h"
#include "app/forms/files.h"
#include "app/forms/plain_text.h"
#include "app/forms/screen.h"
#include "app/forms/services.h"
#include "fileops/picfolder.h"
#include "fileops/picfolder_art.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>

using dialog::twips;

Form12::Form12(Form1& owner)
    : QDialog(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , owner_(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setWindowTitle("Creat/View PicFolder");
    // The layout's measures are those of a narrow 8-point font at 96 dots per inch.
    dialog::useDialogFont(this);
    setFixedSize(twips(0, 0, 4695, 3525).size());
    const QSize screen = forms::services().screen().sizeInTwips() / forms::twipsPerPixel;
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);

    Frame1 = new QFrame(this);
    Frame1->setGeometry(twips(0, 0, 4695, 3495));
    Frame1->setFrameShape(QFrame::Box);
    Label1 = new QLabel(
        "Click the button below to Creat/View PicFolder under your Drive.Inside the PicFolder, "
        "there are five folders which are For Work, Future Use, Temp, Homepage and Personal. "
        "You can store[copy] your favourite image(s) to there according to their types as you "
        "like.",
        Frame1);
    Label1->setGeometry(twips(120, 240, 4455, 1215));
    Label1->setFrameShape(QFrame::Box);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setMargin(2);

    Frame2 = new QFrame(Frame1);
    Frame2->setGeometry(twips(360, 1560, 1575, 1455));
    Frame2->setFrameShape(QFrame::Box);
    Command1 = new QPushButton(Frame2);
    Command1->setGeometry(twips(360, 360, 855, 855));
    Command1->setIcon(QPixmap::fromImage(folderWithPicture()));
    Command1->setIconSize(QSize(36, 29));
    dialog::onEvent(Command1, &QPushButton::clicked, this, &Form12::Command1_Click);

    // The real path; a long one loses its beginning, and the tip shows all of it.
    Label2 = forms::plainLabel(new QLabel(Frame1));
    Label2->setGeometry(twips(2520, 1680, 1215, 255));
    Label2->setText(Label2->fontMetrics().elidedText(picFolder(), Qt::ElideLeft, Label2->width()));
    Label2->setToolTip(forms::plainToolTip(picFolder()));
    dialog::setTextColour(Label2, dialog::blue);
    QPalette inactive = Label2->palette();
    inactive.setColor(QPalette::Window, QColor(191, 191, 191)); // the inactive border's grey
    Label2->setPalette(inactive);
    Label2->setAutoFillBackground(true);

    Picture1 = new QLabel(Frame1);
    Picture1->setPixmap(QPixmap::fromImage(categoryFolders()));
    Picture1->move(twips(2520, 1920, 0, 0).topLeft());
    Picture1->adjustSize(); // sizes itself to its picture

    Label3 = new QLabel("Usage : Pick out images ! (e.g for homepage and document)", Frame1);
    Label3->setGeometry(twips(120, 3120, 4335, 255));
    // Shown whole in the font this platform has for the narrow 8-point one: as wide as its
    // text needs, up to the width of the description above it.
    Label3->resize(
        std::clamp(Label3->sizeHint().width(), Label3->width(), Label1->width()), Label3->height());
    dialog::setTextColour(Label3, dialog::blue);
}

void Form12::Command1_Click()
{
    // Each step that fails is skipped; a folder that exists stays as it is.
    const QString folders[] = { picFolder(), categoryFolder(PicCategory::Temp),
        categoryFolder(PicCategory::HomePage), categoryFolder(PicCategory::ForWork),
        categoryFolder(PicCategory::FutureUse), categoryFolder(PicCategory::Personal) };
    const auto skipOnFailure = [](const auto& step) {
        try {
            step();
        } catch (const forms::Error&) { }
    };
    for (const QString& folder : folders)
        skipOnFailure([&] { forms::makeFolder(folder); });
    // The browser reacts as to any drive or folder change.
    skipOnFailure([this] { owner_.Drive1->setDrive("C:"); });
    skipOnFailure([this] { owner_.Dir1->setPath(picFolder()); });
    close();
}
