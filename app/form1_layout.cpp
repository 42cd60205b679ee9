// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's controls, placed in twips, and its menu bar.
#include "app/Form1.h"
#include "app/dialog_parts.h"
#include "app/filter.h"

#include "app/banners.h"
#include "app/forms/dir_list.h"
#include "app/forms/drive_list.h"
#include "app/forms/drop_down.h"
#include "app/forms/event_guard.h"
#include "app/forms/file_list.h"
#include "app/forms/image_control.h"
#include "app/forms/picture_box.h"
#include "app/forms/plain_text.h"
#include "app/forms/screen.h"
#include "app/forms/timer.h"

#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalBlocker>

using dialog::place;
using dialog::twips;

namespace {

// Creates the main window's controls, menus and actions and keeps them in Form1's members.
// createControls lays the controls out on one client widget, and createMenus fills the menu bar
// and then sizes the window around both. Two banners are decoded along with the controls, while
// the other three wait in decodedOnce until they are first asked for. wire joins an action to a
// Form1 method through the guarded call of the dialog helpers.
QLabel* hiddenLabel(QWidget* parent, const QString& caption = {})
{
    auto* label = forms::plainLabel(new QLabel(caption, parent));
    label->hide();
    return label;
}

void lightGrey(QWidget* list)
{
    // palette() gives a view of the widget's own palette, so the changed copy has to be set back.
    // Both roles are changed because list areas paint on Base, while button-like controls use
    // Button.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, QColor(224, 224, 224));
    palette.setColor(QPalette::Button, QColor(224, 224, 224));
    list->setPalette(palette);
}

QScrollBar* scrollBar(Qt::Orientation orientation, QWidget* parent, QRect where)
{
    auto* bar = place(new QScrollBar(orientation, parent), where);
    // Both bars need the same range: Form_Resize takes the vertical bar's maximum for both
    // directions and derives the movement per unit from it.
    bar->setRange(0, 32767);
    bar->setSingleStep(1);
    // Nearly the whole range: from 0, one page goes to 32700 and the next stops at 32767.
    bar->setPageStep(32700);
    bar->setTracking(false); // the picture moves when the box is released, not while dragged
    // Form_Resize shows the bar once the picture is larger than the pane in its direction.
    bar->hide();
    return bar;
}

} // namespace

// Each widget gets a parent that deletes it, so the members need no delete. Creation order matters
// where places overlap, as a later sibling lies above an earlier one.
void Form1::createControls()
{
    setWindowTitle("Lumora Viewer ");
    // Sizable, with a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    setCentralWidget(client);
    client->setMinimumSize(0, 0);

    Image4 = place(new forms::ImageControl(client), twips(0, 0, 2415, 375));
    Image4->setStretch(true);
    Image4->setBorder(true);
    // The same place again in pixels: 2415 / 15 = 161 and 375 / 15 = 25. A change to one line
    // needs the same change in the other.
    Image4->place(0, 0, 161, 25);
    Image4->setPicture(forms::Picture::fromImage(bannerImage(Banner::ProductName)));
    Image4->setCursor(Qt::PointingHandCursor);

    Drive1 = place(new forms::DriveListBox(client), twips(0, 360, 2415, 315));
    // The folder list and the three file lists read the folder once between them.
    const auto reader = std::make_shared<forms::FolderReader>();
    Dir1 = place(new forms::DirListBox(client, reader), twips(0, 720, 2415, 1890));
    Combo1 = place(new forms::DropDownList(client), twips(0, 2640, 2415, 315));
    // The JPEG entry names a JPEG's every extension; PNG, WebP and TIFF come after the rest.
    Combo1->addItems({ allReadableEntry, "*.bmp;*.gif;*.jpg;*.ico;*.cur", "*.Rle;*.Dib;*.Wmf;*.Emf",
        "*.bmp;*.gif;*.jpg", "*.ico;*.cur", "*.bmp", "*.jpg;*.jpeg;*.jpe;*.jfif", "*.gif", "*.ico",
        "*.cur", "*.png", "*.webp", "*.tif;*.tiff" });
    {
        // No entry is chosen until start-up chooses one.
        const QSignalBlocker block(Combo1);
        // The blocker ends with these braces, so a choice made after them sends its signals again.
        Combo1->setCurrentIndex(-1);
    }
    // The three file lists lie on the same place, so showing one means hiding the other two. File1
    // is the one visible at first.
    File1 = place(new forms::FileListBox(client, reader, true), twips(0, 3000, 2415, 2040));
    File2 = place(new forms::FileListBox(client, reader, true), twips(0, 3000, 2415, 2040));
    File2->setMultiSelect(true);
    File2->hide();
    File3 = place(new forms::FileListBox(client, reader, true), twips(0, 3000, 2415, 2040));
    File3->hide();
    // The casts give the braced list a single element type, without which the loop does not
    // compile. File2 and File3 are left out and do not get the grey.
    for (QWidget* list : { static_cast<QWidget*>(Drive1), static_cast<QWidget*>(Dir1),
             static_cast<QWidget*>(Combo1), static_cast<QWidget*>(File1) })
        lightGrey(list);

    Frame1 = place(new QFrame(client), twips(0, 5040, 2415, 1095));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);
    Frame1->setToolTip("File's Information");
    Label4 = place(new QLabel("Size:", Frame1), twips(120, 240, 480, 195));
    Label5 = place(new QLabel("Date:", Frame1), twips(120, 480, 480, 195));
    Label6 = place(new QLabel("Pic's Size:", Frame1), twips(120, 720, 840, 195));
    Label7 = place(new QLabel(Frame1), twips(600, 240, 1365, 195));
    // Grows with its text: as wide as the frame leaves it.
    Label8 = place(new QLabel(Frame1), twips(600, 480, 2415 - 600, 195));
    Label9 = place(new QLabel(Frame1), twips(960, 720, 1215, 255));
    // Shares its place with Label9, so only one of the two should be visible at a time.
    Label10 = place(new QLabel("[Stretched Size]", Frame1), twips(960, 720, 1215, 255));
    Label10->hide();
    for (QLabel* label : { Label4, Label5, Label6, Label7, Label8, Label9, Label10 }) {
        forms::plainLabel(label);
        QFont small = label->font();
        small.setPixelSize(10);
        label->setFont(small);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // 457 x 393 pixels outside; the 2-pixel frame makes the inside smaller, and it is the inside
    // that the fitting rules compare with.
    Picture5 = place(new forms::PictureBox(client), twips(2400, 0, 6855, 5895));
    Picture5->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture5->setLineWidth(2);
    Image1 = new forms::ImageControl(Picture5->inner());
    // Starts at the size of the fit box, fitBoxWidth x fitBoxHeight in app/fit.h.
    Image1->place(0, 0, 449, 385);
    // Starts at pixel row 392, while the pane reaches down to 393 rows. Made after the pane, the
    // bar lies above it and covers that last row.
    HScroll1 = scrollBar(Qt::Horizontal, client, twips(2400, 5880, 6855, 233));
    // Begins at 9240 / 15 = 616 and is 16 pixels wide, so it ends at 632, the width createMenus
    // gives the window.
    VScroll1 = scrollBar(Qt::Vertical, client, twips(9240, 0, 233, 5895));

    Picture2 = forms::Picture::fromImage(bannerImage(Banner::Select));

    // These labels are never laid out and start hidden: they hold text rather than show it, here
    // the filter entry for every readable format.
    Label1 = hiddenLabel(client, allReadableEntry);
    Label3 = hiddenLabel(client);
    Label11 = hiddenLabel(client, "1500");
    Label12 = hiddenLabel(client);
    Label13 = hiddenLabel(client);
    Timer1 = new forms::Timer(this);
    Timer2 = new forms::Timer(this);
    Timer2->setEnabled(true); // interval 0 until a slideshow sets one: no tick
}

namespace {

const forms::Picture& decodedOnce(forms::Picture& held, Banner banner)
{
    // A null picture is the only mark of "not decoded yet", so a banner that stays null is tried
    // again at each call. The reference returned leads to the caller's `held`, not to a copy.
    if (held.isNull())
        held = forms::Picture::fromImage(bannerImage(banner));
    return held;
}

} // namespace

// A const getter that may still fill its cache on first use; the reference it returns lasts as
// long as the window.
const forms::Picture& Form1::Picture1() const
{
    return decodedOnce(waitBanner_, Banner::Wait);
}

const forms::Picture& Form1::Picture3() const
{
    return decodedOnce(finishedBanner_, Banner::Finished);
}

const forms::Picture& Form1::Picture4() const
{
    return decodedOnce(errorBanner_, Banner::Error);
}

// The order of the calls is the order on screen. The resize stands at the end because it asks the
// bar for its height once the titles are in: 9480 / 15 = 632 wide, and 6135 / 15 = 409 plus that
// height.
void Form1::createMenus()
{
    QMenuBar* bar = menuBar();
    // Made whole before it joins its menu, so that the menu is told of it once; enabled from
    // the start, as every subsystem wires its commands before the window shows (tst_startup
    // holds each enabled command to a handler). The menu shows the first key; the others are
    // the keys a Linux desktop gives the same command.
    const auto item
        = [](QMenu* menu, const QString& caption, const QList<QKeySequence>& keys = {}) {
              auto* action = new QAction(caption, menu);
              // An empty list leaves the item without a key. A key given to two enabled items of
              // this window would become ambiguous and trigger neither, so each key may appear
              // once.
              action->setShortcuts(keys);
              menu->addAction(action);
              return action;
          };
    constexpr auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };

    filemenu = bar->addMenu("&File");
    Copyto = filemenu->addMenu("Copy Pic To ...");
    clip1 = item(Copyto, "ClipBoard..");
    copy1 = filemenu->addMenu("Copy File To  ...");
    selectfolder = item(copy1, "Select Folder...");
    Copyline = copy1->addSeparator();
    temp1 = item(copy1, "Temp ");
    home1 = item(copy1, "HomePage ");
    work1 = item(copy1, "For Work");
    per1 = item(copy1, "Personal ");
    future1 = item(copy1, "Future Use ");
    view2 = item(filemenu, "Paste To View...", { ctrl(Qt::Key_P) });
    line4 = filemenu->addSeparator();
    run1 = item(filemenu, "Edit Image...", { ctrl(Qt::Key_E) });
    // Qt's default shortcut context is the window, so the Delete key need not wait for the file
    // list to have the focus.
    delete_ = item(filemenu, "Delete File...", { ctrl(Qt::Key_D), Qt::Key_Delete });
    line8 = filemenu->addSeparator();
    exitmenu = item(filemenu, "Exit", { ctrl(Qt::Key_Q) });

    optionmenu = bar->addMenu("&View");
    fullscreen1 = item(optionmenu, "Full Screen View...", { ctrl(Qt::Key_F), Qt::Key_F11 });
    line = optionmenu->addSeparator();
    St1 = item(optionmenu, "Stretched Size");
    auto1 = item(optionmenu, "Auto-Fit Size");
    Act1 = item(optionmenu, "Actual Size");
    // No action group joins the three, so checking one leaves the others as they are; code that
    // changes the mode must clear them itself.
    for (QAction* mode : { St1, auto1, Act1 }) {
        mode->setCheckable(true);
        mode->setChecked(true); // as designed; start-up leaves only "Auto-Fit Size" checked
    }
    line2 = optionmenu->addSeparator();
    fullscreen = item(optionmenu, "Full Screen SlideShow...", { Qt::Key_F2 });
    viewmenu = item(optionmenu, "Win Mode SlideShow...", { Qt::Key_F3 });
    line3 = optionmenu->addSeparator();
    wallpp = optionmenu->addMenu("Set As Wallpaper...");
    Tile1 = item(wallpp, "Tile...");
    Center1 = item(wallpp, "Center...");
    Stretch12 = item(wallpp, "Stretch...");

    option2 = bar->addMenu("&Option");
    go1 = item(option2, "Creat/View PicFolder...", { ctrl(Qt::Key_C) });
    FolderOp = option2->addMenu("Selected Folder...");
    refresh1 = item(FolderOp, "Refresh Folder...", { ctrl(Qt::Key_R), Qt::Key_F5 });
    LoadF = item(FolderOp, "Open Folder in Windows...", { ctrl(Qt::Key_O) });
    goto1 = item(FolderOp, "Jump to \"Default Folder\"", { ctrl(Qt::Key_J) });
    line56 = option2->addSeparator();
    systray = item(option2, "Minimize to SysTray...", { ctrl(Qt::Key_M) });
    option = item(option2, "Properties...", { ctrl(Qt::Key_S) });

    help1 = bar->addMenu("&Help");
    About1 = item(help1, "About...");
    webline = help1->addSeparator();
    ontheweb = item(help1, "LMR On the Web...");

    // The window-mode slideshow's own menus, hidden until it runs.
    pause1 = bar->addAction("&Pause");
    play1 = bar->addAction("&Resume");
    copyf = bar->addMenu("Cop&y -> PicFolder");
    // Separate actions from temp1, home1 and the others in the File menu, so they need wiring of
    // their own even though the captions match.
    temp2 = item(copyf, "Temp");
    home2 = item(copyf, "HomePage");
    work2 = item(copyf, "For Work");
    per2 = item(copyf, "Personal");
    future2 = item(copyf, "Future Use");
    speed3 = bar->addMenu("&Speed..");
    Fastest1 = item(speed3, "Fastest");
    Fast1 = item(speed3, "Fast");
    Medium1 = item(speed3, "Medium");
    Slow1 = item(speed3, "Slow");
    Slowest1 = item(speed3, "Slowest");
    Tray1 = bar->addAction("SysTr&ay...");
    stop1 = bar->addAction("&Cancel");
    // The two submenus are hidden through their menuAction, which is what stands in the bar;
    // hiding the QMenu itself would leave its title there.
    for (QAction* top : { pause1, play1, copyf->menuAction(), speed3->menuAction(), Tray1, stop1 })
        top->setVisible(false);

    // Client area 9480 x 6135 twips below the menu bar.
    resize(632, 409 + bar->sizeHint().height());
}

void Form1::wire(QAction* item, void (Form1::*handler)())
{
    // triggered is not sent by setChecked, so ticking a size mode in code runs no handler. Each
    // call adds a connection: wiring an item twice would run its handler twice.
    dialog::onEvent(item, &QAction::triggered, this, handler);
}
