// SPDX-License-Identifier: GPL-2.0-or-later
// The benchmark program: speed and memory of the real code on real files.
#include "app/picture/heap_policy.h"
#include "bench/bench_load.h"

#include <QApplication>
#include <QTextStream>

// Picks a benchmark by the first word of the command line and hands it the remaining arguments as
// a list. Control passes through one chain of comparisons in main, and the chosen function's
// return value becomes the exit status of the program. The functions declared here are defined
// elsewhere, and main creates the QApplication before calling one, so they can open windows and
// use Qt's platform services. A new command needs its declaration, its comparison and its entry in
// the usage text.
int benchMakeFolder(const QStringList& args);
int benchRefresh(const QStringList& args);
int benchMakePhoto(const QStringList& args);
int benchShow(const QStringList& args);
int benchBrowse(const QStringList& args);
int benchStart(const QStringList& args);
int benchMakeEmf(const QStringList& args);
int benchMakeWmf(const QStringList& args);
int benchMakeWmfShapes(const QStringList& args);
int benchMetafile(QStringList args);
int benchSlideshow(const QStringList& args);
int benchMakeClaims(const QStringList& args);
int benchMakeBitmaps(const QStringList& args);
int benchLoadAgainstQt(const QStringList& files);
int benchGif(const QStringList& args);
int benchBmp(const QStringList& args);
int benchMakeGif(const QStringList& args);
int benchMakeBmp(const QStringList& args);
int benchFloors(const QStringList& args);
int benchJpeg(const QStringList& args);

int main(int argc, char** argv)
{
    forms::mapLargeBlocksApart(); // as the viewer does
    // The windows run without a screen unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform setting has to be in the environment by now, because QApplication chooses and
    // loads its platform plugin while it is constructed.
    QApplication app(argc, argv);
    // QApplication has already taken out the options Qt handles itself, such as -platform, and
    // mid(1) drops the program's name.
    QStringList args = QApplication::arguments().mid(1);
    // takeFirst needs a non-empty list, so a bare call gets an empty command, which matches no
    // name below and ends at the usage text.
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == "refresh")
        return benchRefresh(args);
    // This test has to stand before the plain "load" one, which would otherwise take the flag
    // along as an argument. The flag counts only directly after the command, and mid(1) removes it
    // so that file names alone are passed on.
    if (command == "load" && !args.isEmpty() && args.first() == "--against-qt")
        return benchLoadAgainstQt(args.mid(1));
    if (command == "load")
        return benchLoad(args);
    if (command == "show")
        return benchShow(args);
    if (command == "browse")
        return benchBrowse(args);
    if (command == "start")
        return benchStart(args);
    if (command == "slideshow")
        return benchSlideshow(args);
    if (command == "jpeg")
        return benchJpeg(args);
    if (command == "floors")
        return benchFloors(args);
    if (command == "gif")
        return benchGif(args);
    if (command == "bmp")
        return benchBmp(args);
    if (command == "make-gif")
        return benchMakeGif(args);
    if (command == "make-bmp")
        return benchMakeBmp(args);
    if (command == "make-folder")
        return benchMakeFolder(args);
    if (command == "make-bitmaps")
        return benchMakeBitmaps(args);
    if (command == "make-photo")
        return benchMakePhoto(args);
    if (command == "make-emf")
        return benchMakeEmf(args);
    if (command == "make-wmf")
        return benchMakeWmf(args);
    if (command == "make-wmf-shapes")
        return benchMakeWmfShapes(args);
    if (command == "metafile")
        return benchMetafile(args);
    if (command == "make-claims")
        return benchMakeClaims(args);
    // Reached with no command or an unknown one; the text goes to standard error, so redirected
    // results stay free of it.
    QTextStream(stderr)
        << "usage: lumora-bench refresh DIR | load [--full | --against-qt] FILE... | "
           "show FILE... | jpeg FILE [THREADS] [ROUNDS] | browse DIR [PRESSES] | start DIR "
           "[ROUNDS] | "
           "slideshow DIR [--window] [--interval MS] | gif FILE [ROUNDS] | bmp FILE [ROUNDS] | "
           "make-gif OUT.gif | make-bmp OUT.bmp | floors [FOLDER] | make-folder DIR FILES "
           "SUBFOLDERS | make-photo OUT.jpg [SEED] | make-bitmaps DIR | "
           "make-emf OUT.emf LINES [WIDTH HEIGHT] | make-wmf OUT.wmf SIDE | "
           "make-wmf-shapes OUT.wmf SHAPES | metafile [--rounds N] FILE... | --corpus DIR | "
           "--actual FILE | make-claims DIR rle8|progressive [COUNT]\n";
    return 2;
}
