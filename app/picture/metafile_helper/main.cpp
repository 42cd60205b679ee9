// SPDX-License-Identifier: GPL-2.0-or-later
// lumora-metafile: converts one WMF or EMF picture, read from standard input, and renders it.
//
// The metafile parsers are old C code with a record of memory-safety faults, so the viewer
// never runs them, nor parses their SVG, itself: it starts this program per picture, with the
// file as standard input, and reads one answer from standard output (metafile_answer.h): the
// natural size and the pixels at the size asked for.
//
// The program bounds itself before it parses anything: address space (growing with the
// pixels asked for), processor time, file sizes and open files. The viewer adds a wall-clock
// limit and kills it on expiry.

#include "app/picture/metafile_helper/run.h"

int main(int argc, char** argv)
{
    return metafile_helper::run(argc, argv);
}
