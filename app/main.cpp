#include "app/Form1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("lumora-viewer");
    Form1 window;
    window.show();
    return QApplication::exec();
}
