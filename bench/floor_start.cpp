// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-floor-start FOLDER`: the floor of the viewer's start. A bare Qt window of the main
// window's size with one list of the folder's picture names, which prints the monotonic clock
// and ends once the list has been drawn. It links Qt Widgets alone.
#include "app/startup_probe.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    // The folder read once with readdir, its picture names picked by their ending and sorted by
    // code points: the least any list of them can cost.
    QStringList names;
    if (DIR* dir = ::opendir(argv[1])) {
        static constexpr std::string_view endings[]
            = { ".bmp", ".dib", ".rle", ".gif", ".jpg", ".ico", ".cur", ".wmf", ".emf" };
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_type != DT_REG)
                continue;
            std::string name = entry->d_name;
            if (name.size() < 4)
                continue;
            std::string ending = name.substr(name.size() - 4);
            std::transform(ending.begin(), ending.end(), ending.begin(),
                [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (std::find(std::begin(endings), std::end(endings), ending) != std::end(endings))
                names.append(QString::fromUtf8(name));
        }
        ::closedir(dir);
    }
    names.sort();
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
