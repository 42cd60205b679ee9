// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>

namespace forms {

// libjpeg's and giflib's calls, from libraries loaded when a picture first needs them rather
// than with the program: start-up then maps, relocates and searches two libraries fewer. Each is
// null when its library or one of its calls cannot be had; the first time, a warning names the
// library and why. The callers then leave the picture to Qt's reader, as for any file they do
// not take. Safe on any thread.
struct JpegCalls
{
    decltype(&::jpeg_std_error) stdError;
    decltype(&::jpeg_CreateDecompress) createDecompress;
    decltype(&::jpeg_destroy_decompress) destroyDecompress;
    decltype(&::jpeg_resync_to_restart) resyncToRestart;
    decltype(&::jpeg_read_header) readHeader;
    decltype(&::jpeg_start_decompress) startDecompress;
    decltype(&::jpeg_read_scanlines) readScanlines;
    decltype(&::jpeg_finish_decompress) finishDecompress;
};
const JpegCalls* jpegCalls();

struct GifCalls
{
    decltype(&::DGifOpen) open;
    decltype(&::DGifCloseFile) close;
    decltype(&::DGifGetRecordType) recordType;
    decltype(&::DGifGetExtension) extension;
    decltype(&::DGifGetExtensionNext) extensionNext;
    decltype(&::DGifGetImageDesc) imageDesc;
    decltype(&::DGifGetCode) code;
    decltype(&::DGifGetCodeNext) codeNext;
};
const GifCalls* gifCalls();

} // namespace forms
