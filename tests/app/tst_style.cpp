// SPDX-License-Identifier: GPL-2.0-or-later
// The program's style draws every frame of the main window in the pixels of the style it stands
// on, at every pixel ratio and in every state the rows give.
#include <QAbstractAnimation>
#include <QComboBox>
#include <QFrame>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStringListModel>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <functional>
#include <memory>

#include "app/app_style.h"

namespace {

using MakeWidget = std::function<std::unique_ptr<QWidget>()>;

// The line width is set after the shape and kept as a separate value, so one maker serves boxes
// and panels of one, two or three pixels. The caller owns the widget, which has no parent.
std::unique_ptr<QWidget> frame(int shape, int lineWidth, QSize size)
{
    auto widget = std::make_unique<QFrame>();
    widget->setFrameStyle(shape);
    widget->setLineWidth(lineWidth);
    widget->resize(size);
    return widget;
}

// The main window's lists: light grey, as the window sets them.
std::unique_ptr<QWidget> greyList(QSize size)
{
    // The model is a child of the list because setModel() takes no ownership; as a child it is
    // deleted together with the list.
    auto list = std::make_unique<QListView>();
    auto* model = new QStringListModel({ "photo.jpg" }, list.get());
    list->setModel(model);
    // palette() gives a copy, so the changed colours reach the list through setPalette(). Base is
    // the ground behind the entries and Button the colour a style derives frame shades from.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, QColor(224, 224, 224));
    palette.setColor(QPalette::Button, QColor(224, 224, 224));
    list->setPalette(palette);
    list->resize(size);
    return list;
}

std::unique_ptr<QWidget> menuBar(int width)
{
    // The height is asked for after the menus are added, since the size hint depends on the titles
    // in the bar.
    auto bar = std::make_unique<QMenuBar>();
    for (const char* title : { "&File", "&View", "&Option", "&Help" })
        bar->addMenu(title);
    bar->resize(width, bar->sizeHint().height());
    return bar;
}

// The main window's drop-downs: light grey, one entry shown.
std::unique_ptr<QWidget> dropDown(Qt::LayoutDirection direction)
{
    // The size is fixed at 161 x 21 whatever the entries' text needs, and the direction decides on
    // which side the arrow is drawn.
    auto box = std::make_unique<QComboBox>();
    box->addItems({ "ALL Readable Format", "*.bmp" });
    QPalette palette = box->palette();
    palette.setColor(QPalette::Button, QColor(224, 224, 224));
    box->setPalette(palette);
    box->setLayoutDirection(direction);
    box->resize(161, 21);
    return box;
}

std::unique_ptr<QWidget> pushButton(QSize size)
{
    // The ampersand makes O the mnemonic, so the label also goes through the style's mnemonic
    // drawing.
    auto button = std::make_unique<QPushButton>("&OK");
    button->resize(size);
    return button;
}

// Draws the widget through the given style into an image of device pixels. The widget keeps a
// plain pointer to the style, as setStyle() takes no ownership, so the style must outlive the
// widget or be replaced first.
QImage rendered(QWidget& widget, QStyle& style, qreal ratio)
{
    widget.setStyle(&style);
    // The size in device pixels is rounded: 161 x 73 at ratio 1.5 gives 241.5 x 109.5, hence an
    // image of 242 x 110. Setting the same ratio on the image lets the widget go on drawing in its
    // own units.
    QImage canvas(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels. Filling both images with one loud colour makes places
    // that neither style paints compare equal, and a place that just one of them paints stand out.
    canvas.fill(QColor(250, 0, 250));
    widget.render(&canvas);
    return canvas;
}

} // namespace

// QTest keeps column values in QVariant, so the function type has to be a registered metatype. The
// macro must stand at global scope and ahead of its use in addColumn and QFETCH.
Q_DECLARE_METATYPE(MakeWidget)

class StyleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawsAsItsBase_data()
    {
        // The column holds a maker and not a widget, because all rows are built before the first
        // one runs; each run then makes a fresh widget of its own.
        QTest::addColumn<MakeWidget>("make");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qreal>("ratio");
        // Each call adds six rows, two enabled states times three ratios. With the 20 calls below
        // that makes 120 rows, and the state and ratio in the row name tell which one failed.
        const auto rows = [](const char* name, const MakeWidget& make) {
            for (const bool enabled : { true, false })
                for (const qreal ratio : { 1.0, 1.5, 2.0 })
                    QTest::addRow("%s, %s, ratio %g", name, enabled ? "enabled" : "disabled", ratio)
                        << make << enabled << ratio;
        };
        // These are constexpr so that the lambdas below can use them without a capture.
        constexpr int sunkenBox = QFrame::Box | QFrame::Sunken;
        constexpr int raisedBox = QFrame::Box | QFrame::Raised;
        constexpr int sunkenPanel = QFrame::Panel | QFrame::Sunken;
        constexpr int raisedPanel = QFrame::Panel | QFrame::Raised;
        rows("file's information box", [] { return frame(sunkenBox, 1, { 161, 73 }); });
        rows("raised box", [] { return frame(raisedBox, 1, { 40, 30 }); });
        // The small sizes from here on leave little or no room between opposite edges. A box of 4
        // x 4 with lines one pixel wide has sunken edges two pixels thick, which meet in the
        // middle; at 5 x 5 one pixel is left inside.
        rows("box of 4 x 4", [] { return frame(sunkenBox, 1, { 4, 4 }); });
        rows("box of 5 x 5", [] { return frame(sunkenBox, 1, { 5, 5 }); });
        rows("box two pixels wide", [] { return frame(sunkenBox, 2, { 40, 30 }); });
        rows("plain box", [] { return frame(QFrame::Box | QFrame::Plain, 1, { 40, 30 }); });
        rows("picture pane", [] { return frame(sunkenPanel, 2, { 457, 393 }); });
        rows("raised panel", [] { return frame(raisedPanel, 1, { 30, 20 }); });
        rows("panel three pixels wide", [] { return frame(sunkenPanel, 3, { 30, 20 }); });
        // Edges two pixels wide leave 2 x 2 pixels inside 6 x 6, and 3 x 3 inside 7 x 7.
        rows("panel of 6 x 6", [] { return frame(sunkenPanel, 2, { 6, 6 }); });
        rows("panel of 7 x 7", [] { return frame(sunkenPanel, 2, { 7, 7 }); });
        rows("panel of 7 x 40", [] { return frame(sunkenPanel, 2, { 7, 40 }); });
        rows("styled panel", [] { return frame(QFrame::StyledPanel, 1, { 50, 40 }); });
        rows("file list", [] { return greyList({ 161, 136 }); });
        rows("list of 2 x 2", [] { return greyList({ 2, 2 }); });
        rows("menu bar", [] { return menuBar(632); });
        rows("drop-down", [] { return dropDown(Qt::LeftToRight); });
        rows("drop-down right to left", [] { return dropDown(Qt::RightToLeft); });
        rows("push button", [] { return pushButton({ 80, 30 }); });
        rows("picture button", [] { return pushButton({ 57, 57 }); });
    }
    void drawsAsItsBase()
    {
        QFETCH(MakeWidget, make);
        QFETCH(bool, enabled);
        QFETCH(qreal, ratio);
        // Both styles are declared before the widget, so the widget is destroyed first and does
        // not outlive the style it points to.
        ProgramStyle program(QStyleFactory::create("Fusion"));
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
        const std::unique_ptr<QWidget> widget = make();
        widget->setEnabled(enabled);
        // One widget is drawn twice and just its style changes in between, so a difference between
        // the images comes from the style.
        const QImage base = rendered(*widget, *fusion, ratio);
        QCOMPARE(rendered(*widget, program, ratio), base);
    }

    // The panels of drop-downs of every state and width, on clear and on painted ground.
    void buttonPanelsAsItsBase_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("clear");
        const struct
        {
            const char* name;
            QStyle::State state;
        } kinds[] = {
            { "plain", QStyle::State_Enabled },
            { "with focus",
                QStyle::State_Enabled | QStyle::State_HasFocus
                    | QStyle::State_KeyboardFocusChange },
            { "pressed", QStyle::State_Enabled | QStyle::State_Sunken },
            { "under the pointer", QStyle::State_Enabled | QStyle::State_MouseOver },
            { "disabled", QStyle::State_None },
        };
        // Five states, four sizes, two ratios and two grounds make 80 rows. The widths 32 and 33
        // put an even and an odd number of pixels side by side.
        for (const auto& kind : kinds)
            for (const QSize size :
                { QSize(32, 21), QSize(33, 21), QSize(161, 21), QSize(300, 45) })
                for (const qreal ratio : { 1.0, 2.0 })
                    for (const bool clear : { true, false })
                        QTest::addRow("%s, %dx%d, ratio %g, %s", kind.name, size.width(),
                            size.height(), ratio, clear ? "clear" : "painted")
                            << int(kind.state) << size << ratio << clear;
    }
    void buttonPanelsAsItsBase()
    {
        QFETCH(int, state);
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        QFETCH(bool, clear);
        ProgramStyle program(QStyleFactory::create("Fusion"));
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
        QComboBox widget;
        QStyleOptionButton option;
        // initFrom() fills in state, rectangle and palette from the widget, so the row's own state
        // and rectangle must be set after it.
        option.initFrom(&widget);
        option.state = QStyle::State(state);
        option.rect = QRect(QPoint(3, 2), size);
        const auto drawn = [&](const QStyle& style) {
            // The panel sits at (3, 2) with a margin of three pixels left and right and two above
            // and below: 32 x 21 gets 38 x 25, or 76 x 50 at ratio 2. Paint that strays outside
            // the rectangle therefore shows in the comparison.
            QImage canvas((size + QSize(6, 4)) * ratio, QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(ratio);
            // On the transparent ground the alpha of the panel's own pixels is compared; on the
            // coloured one, how they blend with what lies beneath.
            canvas.fill(clear ? QColor(Qt::transparent) : QColor(90, 140, 200));
            QPainter painter(&canvas);
            style.drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &widget);
            return canvas;
        };
        QCOMPARE(drawn(program), drawn(*fusion));
    }

    void frameFollowsItsPalette()
    {
        // A frame drawn again after its colours change has the new ones.
        ProgramStyle program(QStyleFactory::create("Fusion"));
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
        const std::unique_ptr<QWidget> pane = frame(QFrame::Panel | QFrame::Sunken, 2, { 40, 30 });
        // This first drawing matters: it gives the style the chance to keep something made with
        // the old colours, which the second drawing would then reveal.
        const QImage before = rendered(*pane, program, 1);
        QPalette palette = pane->palette();
        palette.setColor(QPalette::Dark, Qt::red);
        palette.setColor(QPalette::Light, Qt::blue);
        palette.setColor(QPalette::Window, Qt::darkCyan);
        pane->setPalette(palette);
        const QImage after = rendered(*pane, program, 1);
        // Checked before the comparison with Fusion, so that the test cannot pass with colours
        // that make no visible difference.
        QVERIFY(after != before);
        QCOMPARE(after, rendered(*pane, *fusion, 1));
    }

    void mainWindowPlacesItsContentsAtOnce()
    {
        // No animation runs to put the window's contents in place; they are there when shown.
        QApplication::setStyle(new ProgramStyle(QStyleFactory::create("Fusion")));
        QMainWindow window;
        // setCentralWidget() hands the widget to the window, which deletes it.
        auto* contents = new QWidget;
        window.setCentralWidget(contents);
        window.resize(300, 200);
        window.show();
        QCOMPARE(window.findChildren<QAbstractAnimation*>().size(), 0);
        // The window has no bars or docks, so its contents should fill all 300 x 200 pixels
        // straight after show(), with no event loop run in between.
        QCOMPARE(contents->geometry(), window.rect());
    }
};

QTEST_MAIN(StyleTest)
#include "tst_style.moc"
