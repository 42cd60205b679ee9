// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "app/forms/owned_window.h"
#include "app/picture/picture.h"
#include "app/platform/tray.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QScrollBar;
class Form3;
class Form6;
class Form7;
class Form8;
class Form10;
class Form12;
class SlideGate;
struct GivenPath;
enum class PicCategory;
class Form11;
class Form2;
class Form4;
class Form5;

namespace forms {
class PicturePreparer;
class DirListBox;
class DriveListBox;
class DropDownList;
class FileListBox;
class ImageControl;
class PictureBox;
class Timer;
} // namespace forms

// The main window: the hub of the program. Every control, menu item, window-level variable
// and handler is declared here, grouped by subsystem; each group is defined in the source
// file named in its heading.
class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    // Creating the window runs its start-up. With `pathGiven`, a file or folder given on the
    // command line takes the default folder's place.
    explicit Form1(bool pathGiven = false);
    ~Form1() override;

    // ---- Start-up and shutdown: app/form1_startup.cpp -------------------------------------
    void Form_Load();
    void exitmenu_Click();
    void Form_Terminate();

Q_SIGNALS:
    // The person closed the window (its close box or window menu): the program ends once no
    // other window of it is left open.
    void closedByPerson();

public:
    // ---- A file or folder given on the command line or by a later start: app/form1_open.cpp
    void openPath(const QString& path); // absolute, and existing
    void openPath(const GivenPath& given); // the same, looked at already
    // Raised, active and no longer minimised; comeToFront() brings it back from the tray too,
    // comeForward() leaves it there, where only its icon brings it back.
    void comeToFront();
    void comeForward();

private:
    void wireStartup();

    // ---- Layout and wiring: app/form1_layout.cpp -------------------------------------------
    // Each subsystem's wire function connects its items and controls to their handlers; every
    // menu item is wired before the window shows (tst_startup: an enabled command is wired).
    // The one wiring place, here, calls them all: a new subsystem adds its call to this list.
    void createControls();
    void createMenus();
    void wireHandlers()
    {
        wireStartup();
        wireBrowse();
        wireDisplay();
        wireViewModes();
        wireFullScreen();
        wireCopyFolder();
        wireDelete();
        wireClipboard();
        wireHandoffs();
        wireSlideshow();
        wirePicFolder();
        wireTray();
        wirePreferences();
        wireWallpaper();
        wireAbout();
    }
    void wire(QAction* item, void (Form1::*handler)());

    // ---- Fitting the picture into the pane: app/form1_fit.cpp ------------------------------
public:
    void Form_Resize(); // the scroll fit
    void Form_Resize2(); // the auto-fit
    // A size in the window's pixels as pixels of the screen it is on (twice as many on a
    // screen of twice the density), the size a picture is decoded for.
    QSize inDevicePixels(QSize logical) const;

    // ---- Folder browser: browse/form1_browse.cpp -------------------------------------------
private:
    void wireBrowse();

public:
    void Dir1_Change();
    void Drive1_Change();
    void Combo1_Click();
    void Combo1_Change();
    void refresh1_Click();
    void goto1_Click();

    // ---- Picture display: browse/form1_display.cpp -----------------------------------------
private:
    void wireDisplay();
    // Starts decoding the entries around the one shown, nearest first in the direction the
    // person moves.
    void prepareNeighbours(QSize drawBound);
    // The size the pane draws a picture within, in device pixels: the fit box when fitted or
    // stretched, empty (all of it) at actual size.
    QSize paneDrawBound() const;

public:
    void File1_Click();

    // ---- View modes and scrolling: browse/form1_viewmodes.cpp ------------------------------
private:
    void wireViewModes();
    // Moves the picture by `by` pixels through the scroll bars' values (a drag, the wheel).
    void movePicture(QPointF by);
    // A turn of the wheel over the pane or one of its scroll bars.
    void paneWheel(QObject* over, QPoint turn);

public:
    void St1_Click();
    void auto1_Click();
    void Act1_Click();
    void Image4_Click();
    void Image1_Click();
    void Picture5_Click();
    void HScroll1_Change();
    void VScroll1_Change();

    // ---- Full-screen single view: browse/form1_fullscreen.cpp ------------------------------
private:
    void wireFullScreen();

public:
    void File1_DblClick();
    void fullscreen1_Click();
    Form8* form8() const; // the full-screen view while it is open

    // ---- Copy to a chosen folder: fileops/form1_copyfolder.cpp -----------------------------
private:
    void wireCopyFolder();

public:
    void selectfolder_Click();
    Form10* form10() const; // the copy dialog while it is open
    // The copy dialog, which has no close box, goes with the main window: it is never left
    // alone on the screen.
    void unloadCopyDialog();

    // ---- Delete to the trash: fileops/form1_delete.cpp -------------------------------------
private:
    void wireDelete();

public:
    void delete_Click();

    // ---- Clipboard copy and paste: fileops/form1_clipboard.cpp -----------------------------
private:
    void wireClipboard();

public:
    void clip1_Click();
    void view2_Click();

    // ---- Hand-offs to the desktop: fileops/form1_handoffs.cpp ------------------------------
private:
    void wireHandoffs();

public:
    void run1_Click();
    void LoadF_Click();
    // ---- Slideshows, what both shows share: slideshow/form1_slideshow.cpp -----------------
private:
    void wireSlideshow();
    // Runs a show's tick once the slide it is to show has been prepared and the last one
    // drawn, then prepares the slides after it for `bound`. `tick` gives the image control
    // it showed its slide in. A tick that comes while the timer is off does nothing.
    void runSlideTick(forms::Timer& timer, SlideGate& gate, QSize bound,
        const std::function<forms::ImageControl*()>& tick);
    // Starts decoding the next slides of the playlist for `bound` on the workers, each made
    // into its drawing at the size `drawnSize` gives for its natural size (when given).
    void prepareSlides(QSize bound, const std::function<QSize(QSize)>& drawnSize = {});

    SlideGate* fullScreenGate_ = nullptr; // the ticks of Timer2 wait here for their slide
    SlideGate* windowGate_ = nullptr; // the ticks of Timer1

    // ---- Full-screen slideshow: slideshow/form1_fullshow.cpp -------------------------------
public:
    void FullScreen_Click();
    void Timer2_Timer();
    void Form_Resize3(); // fits Form6's picture into the screen
    // Form6 made if it is not there, not shown; Form7 likewise.
    Form6& loadForm6();
    void unloadForm6();
    Form7& loadForm7();
    void unloadForm7();
    Form6* form6() const; // the full-screen show's window while it is open
    Form7* form7() const; // the option window while it is open
    const forms::PicturePreparer& preparer() const { return *preparer_; } // decodes ahead

private:
    QSize fullScreenBound() const; // the size the full-screen show draws its slides within
    // The pixels the full-screen show draws a slide of a natural size in (Form_Resize3's fit,
    // as Form6's picture prepares it); an empty size when drawn at its natural size.
    std::function<QSize(QSize)> fullScreenDrawnSize() const;
    // Ends the show: its windows go (`closedFromOutside`: the show's window is closing
    // already), the timer stops, and the folder shows again under the finished banner.
    void endFullScreenShow(bool closedFromOutside);

    forms::OwnedWindow<Form6> form6_;
    forms::OwnedWindow<Form7> form7_;

    // ---- Window-mode slideshow: slideshow/form1_winshow.cpp --------------------------------
public:
    void viewmenu_Click();
    void Timer1_Timer();
    void pause1_Click();
    void play1_Click();
    void stop1_Click();

private:
    // Ends the show: the browser's controls and menus back, the show's menu items away, the
    // folder shown again under the finished banner. `stopped`: by "Stop", which also forgets
    // the file on show and puts away the paused show's items.
    void endWindowShow(bool stopped);

    // ---- Slideshow speed: slideshow/form1_speed.cpp ----------------------------------------
public:
    void Fastest1_Click();
    void Fast1_Click();
    void Medium1_Click();
    void Slow1_Click();
    void Slowest1_Click();
    // Opens the speed dialog, or brings it forward (the properties dialog's way to it).
    Form3& showForm3();
    Form3* form3() const;

private:
    QPointer<Form3> form3_;

    // ---- PicFolder and copy to category: fileops/form1_picfolder.cpp -----------------------
private:
    void wirePicFolder();

public:
    // Copies the file at `from` into the category's folder as `name`: what the caller shows
    // (the last slide of the window-mode show, the slide the full-screen show shows).
    void copyToCategory(PicCategory category, const QString& from, const QString& name);
    void temp1_Click();
    void home1_Click();
    void work1_Click();
    void per1_Click();
    void future1_Click();
    void temp2_Click();
    void home2_Click();
    void work2_Click();
    void per2_Click();
    void future2_Click();
    void go1_Click();
    Form12* form12() const; // the PicFolder dialog while it is open

private:
    // The category's folder made where it is missing and shown in File3; its path.
    QString openCategoryFolder(PicCategory category);
    // The file chosen in the browser; none chosen is said so.
    void copyBrowsedToCategory(PicCategory category);
    void copyIntoCategory(
        PicCategory category, const QString& folder, const QString& from, const QString& name);
    forms::OwnedWindow<Form12> form12_;

    // ---- System tray: desktop/form1_tray.cpp -----------------------------------------------
private:
    void wireTray();
    void goToTray();
    void comeBackFromTray(); // the window shown again where it was, the icon gone
    std::optional<QRect> placeBeforeTray_;

public:
    void systray_Click();
    void Tray1_Click();
    // The tray's callback: a press on the icon.
    void TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason);
    bool isInTray() const; // the icon is shown and the window hidden

    // ---- Preference dialogs: desktop/form1_preferences.cpp --------------------------------
private:
    void wirePreferences();

public:
    void option_Click();
    // Opened from the properties dialog.
    void showForm2();
    void showForm5();
    // The dialogs while they are open.
    Form11* form11() const;
    Form2* form2() const;
    Form5* form5() const;

    // ---- Wallpaper: desktop/form1_wallpaper.cpp --------------------------------------------
private:
    void wireWallpaper();

public:
    void Tile1_Click();
    void Center1_Click();
    void Stretch12_Click();
    void ApplyWallpaper();

    // ---- About box: desktop/form1_about.cpp -----------------------------------------------
private:
    void wireAbout();
    void showForm4();

public:
    void About1_Click();
    void ontheweb_Click();
    Form4* form4() const; // the About box while it is open

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // ---- Controls (placed in twips, 15 to the pixel) ---------------------------------------
    forms::ImageControl* Image4 = nullptr; // product-name banner; a click cycles the view mode
    forms::DriveListBox* Drive1 = nullptr;
    forms::DirListBox* Dir1 = nullptr;
    forms::DropDownList* Combo1 = nullptr; // picture-type filter
    forms::FileListBox* File1 = nullptr; // picture files of the folder
    forms::FileListBox* File2 = nullptr; // hidden: the slideshow playlist
    forms::FileListBox* File3 = nullptr; // hidden: the PicFolder destination list
    QFrame* Frame1 = nullptr; // file information
    QLabel* Label4 = nullptr; // "Size:"
    QLabel* Label5 = nullptr; // "Date:"
    QLabel* Label6 = nullptr; // "Pic's Size:"
    QLabel* Label7 = nullptr; // size on disk; empty means no picture file is shown
    QLabel* Label8 = nullptr; // file date
    QLabel* Label9 = nullptr; // picture size in pixels
    QLabel* Label10 = nullptr; // "[Stretched Size]"
    forms::PictureBox* Picture5 = nullptr; // the picture pane
    forms::ImageControl* Image1 = nullptr; // the picture on show
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    // Hidden holders of the banners: wait, select, finished, error. Only the select banner
    // shows at start; the others are decoded when first asked for, then kept.
    const forms::Picture& Picture1() const;
    forms::Picture Picture2;
    const forms::Picture& Picture3() const;
    const forms::Picture& Picture4() const;
    QLabel* Label1 = nullptr; // hidden: the filter entry restored after a failure
    QLabel* Label3 = nullptr; // hidden: full path of the picture file on show
    QLabel* Label11 = nullptr; // hidden: slideshow interval in milliseconds
    QLabel* Label12 = nullptr; // hidden: path of the last window-mode slide
    QLabel* Label13 = nullptr; // hidden: name of the last window-mode slide
    forms::Timer* Timer1 = nullptr; // window-mode slideshow
    forms::Timer* Timer2 = nullptr; // full-screen slideshow

    // ---- Menu bar, in order -----------------------------------------------------------------
    QMenu* filemenu = nullptr;
    QMenu* Copyto = nullptr;
    QAction* clip1 = nullptr;
    QMenu* copy1 = nullptr;
    QAction* selectfolder = nullptr;
    QAction* Copyline = nullptr;
    QAction *temp1 = nullptr, *home1 = nullptr, *work1 = nullptr, *per1 = nullptr,
            *future1 = nullptr;
    QAction* view2 = nullptr;
    QAction* line4 = nullptr;
    QAction* run1 = nullptr;
    QAction* delete_ = nullptr; // "Delete File..." (the name `delete` is taken by C++)
    QAction* line8 = nullptr;
    QAction* exitmenu = nullptr;
    QMenu* optionmenu = nullptr;
    QAction* fullscreen1 = nullptr;
    QAction* line = nullptr;
    QAction* St1 = nullptr;
    QAction* auto1 = nullptr;
    QAction* Act1 = nullptr;
    QAction* line2 = nullptr;
    QAction* fullscreen = nullptr;
    QAction* viewmenu = nullptr;
    QAction* line3 = nullptr;
    QMenu* wallpp = nullptr;
    QAction *Tile1 = nullptr, *Center1 = nullptr, *Stretch12 = nullptr;
    QMenu* option2 = nullptr;
    QAction* go1 = nullptr;
    QMenu* FolderOp = nullptr;
    QAction* refresh1 = nullptr;
    QAction* LoadF = nullptr;
    QAction* goto1 = nullptr;
    QAction* line56 = nullptr;
    QAction* systray = nullptr;
    QAction* option = nullptr;
    QMenu* help1 = nullptr;
    QAction* About1 = nullptr;
    QAction* webline = nullptr;
    QAction* ontheweb = nullptr;
    // Shown only by the window-mode slideshow.
    QAction* pause1 = nullptr;
    QAction* play1 = nullptr;
    QMenu* copyf = nullptr;
    QAction *temp2 = nullptr, *home2 = nullptr, *work2 = nullptr, *per2 = nullptr,
            *future2 = nullptr;
    QMenu* speed3 = nullptr;
    QAction *Fastest1 = nullptr, *Fast1 = nullptr, *Medium1 = nullptr, *Slow1 = nullptr,
            *Slowest1 = nullptr;
    QAction* Tray1 = nullptr;
    QAction* stop1 = nullptr;

    // ---- Window-level variables -------------------------------------------------------------
    float ScrollStepX = 0; // pixels of picture movement per unit of HScroll1
    float ScrollStepY = 0; // pixels per unit of VScroll1
    int SlideCount = 0; // slideshow counters, shared by both shows
    int SlidePos = 0;
    forms::TrayIconRecord TrayIconData; // the tray icon's picture and tip, filled at start-up

private:
    bool loaded_ = false; // the resize handler runs once start-up has filled the window
    bool pathGiven_ = false; // start-up leaves the default folder to the path given
    int refreshRecoveries_ = 0; // folder-refresh recoveries running
    int driveRecoveries_ = 0; // drive-change recoveries running
    forms::OwnedWindow<Form8> form8_;
    forms::OwnedWindow<Form10> form10_;
    std::unique_ptr<forms::PicturePreparer> preparer_; // pictures decoded ahead
    int shownIndex_ = -1; // the entry of File1 last shown, for the direction of moving
    QPointer<Form11> form11_;
    QPointer<Form2> form2_;
    QPointer<Form5> form5_;
    QPointer<Form4> form4_;
    mutable forms::Picture waitBanner_, finishedBanner_, errorBanner_; // Picture1, 3, 4 once asked
};
