// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/decoder_libraries.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <optional>

namespace forms {

namespace {

// A library's calls, each looked up by name; `Calls` is a struct of function pointers only.
class LibraryLoader
{
public:
    explicit LibraryLoader(const char* soname)
        : soname_(soname)
        , handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            qWarning(
                "%s cannot be loaded (%s): its pictures go to Qt's reader", soname, ::dlerror());
    }

    bool loaded() const { return handle_ != nullptr; }

    // Sets `call` to the library's `name`; false, with a warning, when it has none.
    template <typename Function> bool find(Function& call, const char* name)
    {
        call = reinterpret_cast<Function>(::dlsym(handle_, name));
        if (!call)
            qWarning("%s has no %s: its pictures go to Qt's reader", soname_, name);
        return call != nullptr;
    }

private:
    const char* soname_;
    void* handle_; // kept loaded for the rest of the run
};

} // namespace

const JpegCalls* jpegCalls()
{
    static const std::optional<JpegCalls> calls = []() -> std::optional<JpegCalls> {
        LibraryLoader library(LUMORA_JPEG_SONAME);
        JpegCalls c {};
        if (library.loaded() && library.find(c.stdError, "jpeg_std_error")
            && library.find(c.createDecompress, "jpeg_CreateDecompress")
            && library.find(c.destroyDecompress, "jpeg_destroy_decompress")
            && library.find(c.stdioSource, "jpeg_stdio_src")
            && library.find(c.readHeader, "jpeg_read_header")
            && library.find(c.startDecompress, "jpeg_start_decompress")
            && library.find(c.readScanlines, "jpeg_read_scanlines")
            && library.find(c.finishDecompress, "jpeg_finish_decompress"))
            return c;
        return std::nullopt;
    }();
    return calls ? &*calls : nullptr;
}

const GifCalls* gifCalls()
{
    static const std::optional<GifCalls> calls = []() -> std::optional<GifCalls> {
        LibraryLoader library(LUMORA_GIF_SONAME);
        GifCalls c {};
        if (library.loaded() && library.find(c.open, "DGifOpen")
            && library.find(c.close, "DGifCloseFile")
            && library.find(c.recordType, "DGifGetRecordType")
            && library.find(c.extension, "DGifGetExtension")
            && library.find(c.extensionNext, "DGifGetExtensionNext")
            && library.find(c.imageDesc, "DGifGetImageDesc") && library.find(c.code, "DGifGetCode")
            && library.find(c.codeNext, "DGifGetCodeNext"))
            return c;
        return std::nullopt;
    }();
    return calls ? &*calls : nullptr;
}

} // namespace forms
