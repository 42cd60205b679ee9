// `lumora-floor-start FOLDER`: the floor of the viewer's start. A bare Qt window of the main
// window's size with one list of the folder's picture names, which prints the monotonic clock
// and ends once the list has been drawn. It links Qt Widgets alone.
#include "app/startup_probe.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QStringListModel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QStringList names = QDir(QString::fromLocal8Bit(argv[1]))
                            .entryList({ "*.bmp", "*.dib", "*.rle", "*.gif", "*.jpg", "*.ico",
                                           "*.cur", "*.wmf", "*.emf" },
                                QDir::Files | QDir::Hidden | QDir::System);
    names.sort(); // the cheapest order there is
    QWidget window;
    window.resize(632, 430);
    QStringListModel model(names);
    QListView list(&window);
    list.setGeometry(8, 200, 180, 200);
    list.setModel(&model);
    exitWhenFirstDrawn("QListView");
    window.show();
    return QApplication::exec();
}
