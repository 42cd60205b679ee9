// SPDX-License-Identifier: GPL-2.0-or-later
// lumora-xshot: saves a screenshot of an X display as PNG, for the run script and the
// end-to-end tests (the X tools write only XWD, which Qt cannot read).
//
//   lumora-xshot OUT.png [WINDOW-ID]    the whole screen, or one window (decimal or 0x hex id)

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    // The grab needs a real X connection, whatever platform the caller's environment names.
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: lumora-xshot OUT.png [WINDOW-ID]\n");
        return 2;
    }

    WId window = 0;
    if (args.size() == 3) {
        bool ok = false;
        window = args.at(2).toULongLong(&ok, 0);
        if (!ok) {
            std::fprintf(stderr, "lumora-xshot: not a window id: %s\n", qPrintable(args.at(2)));
            return 2;
        }
    }

    QScreen* const screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(window) : QPixmap();
    if (shot.isNull()) {
        std::fprintf(stderr, "lumora-xshot: could not grab the window\n");
        return 1;
    }
    if (!shot.save(args.at(1), "PNG")) {
        std::fprintf(stderr, "lumora-xshot: could not write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
