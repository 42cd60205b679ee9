// SPDX-License-Identifier: GPL-2.0-or-later
// `lumora-bench refresh DIR`: the real folder refresh on DIR, and the opening of DIR in the
// folder list from its parent. `lumora-bench make-folder DIR FILES SUBFOLDERS` makes a test
// folder: FILES empty files (a third of them named as pictures) and SUBFOLDERS sub-folders.
#include "app/Form1.h"
#include "app/forms/dir_list.h"
#include "app/forms/file_list.h"
#include "bench/measure.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

int benchMakeFolder(const QStringList& args)
{
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: lumora-bench make-folder DIR FILES SUBFOLDERS\n";
        return 2;
    }
    const QString& dir = args[0];
    const int files = args[1].toInt();
    const int folders = args[2].toInt();
    QDir().mkpath(dir);
    const char* const kinds[] = { ".jpg", ".txt", ".dat" };
    for (int i = 0; i < files; ++i) {
        QFile f(QStringLiteral("%1/file%2%3").arg(dir).arg(i).arg(kinds[i % 3]));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
    }
    for (int i = 0; i < folders; ++i)
        QDir(dir).mkdir(QStringLiteral("folder%1").arg(i));
    return 0;
}

int benchRefresh(const QStringList& args)
{
    if (args.size() != 1 || !QFileInfo(args[0]).isDir()) {
        QTextStream(stderr) << "usage: lumora-bench refresh DIR\n";
        return 2;
    }
    const QString dir = QFileInfo(args[0]).absoluteFilePath();
    useBenchServices({ 1920, 1080 });
    QDir::setCurrent(dir);
    Form1 window;
    window.show();

    constexpr int runs = 7;
    const double refresh = medianMs(runs, [&] { window.Dir1_Change(); });
    const QString parent = QFileInfo(dir).absolutePath();
    std::vector<double> opens;
    for (int i = 0; i < runs; ++i) {
        window.Dir1->setPath(parent);
        // Opening the folder lists it and runs the refresh through the change rule.
        opens.push_back(medianMs(1, [&] { window.Dir1->setPath(dir); }));
    }
    std::sort(opens.begin(), opens.end());
    const double open = opens[opens.size() / 2];
    QTextStream(stdout) << "folder\t" << dir << "\nfiles listed\t" << window.File1->count()
                        << "\nsub-folders\t" << window.Dir1->count() << "\nrefresh median ms\t"
                        << refresh << "\nopen in folder list median ms\t" << open
                        << "\npeak memory MB\t" << peakMemoryMb() << '\n';
    return 0;
}
