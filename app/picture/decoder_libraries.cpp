// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/decoder_libraries.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <optional>
#include <utility>

namespace forms {

namespace {

// A library loaded for good, and its calls looked up by name.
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

// The calls `Calls` names, each a pair of its member and its name in the library; empty when
// the library or any call is missing.
template <typename Calls, typename... Call>
std::optional<Calls> loadCalls(const char* soname, std::pair<Call Calls::*, const char*>... calls)
{
    LibraryLoader library(soname);
    Calls found {};
    if (library.loaded() && (library.find(found.*calls.first, calls.second) && ...))
        return found;
    return std::nullopt;
}

} // namespace

const JpegCalls* jpegCalls()
{
    static const std::optional<JpegCalls> calls = loadCalls<JpegCalls>(LUMORA_JPEG_SONAME,
        std::pair { &JpegCalls::stdError, "jpeg_std_error" },
        std::pair { &JpegCalls::createDecompress, "jpeg_CreateDecompress" },
        std::pair { &JpegCalls::destroyDecompress, "jpeg_destroy_decompress" },
        std::pair { &JpegCalls::resyncToRestart, "jpeg_resync_to_restart" },
        std::pair { &JpegCalls::readHeader, "jpeg_read_header" },
        std::pair { &JpegCalls::startDecompress, "jpeg_start_decompress" },
        std::pair { &JpegCalls::readScanlines, "jpeg_read_scanlines" },
        std::pair { &JpegCalls::finishDecompress, "jpeg_finish_decompress" });
    return calls ? &*calls : nullptr;
}

const GifCalls* gifCalls()
{
    static const std::optional<GifCalls> calls = loadCalls<GifCalls>(LUMORA_GIF_SONAME,
        std::pair { &GifCalls::open, "DGifOpen" }, std::pair { &GifCalls::close, "DGifCloseFile" },
        std::pair { &GifCalls::recordType, "DGifGetRecordType" },
        std::pair { &GifCalls::extension, "DGifGetExtension" },
        std::pair { &GifCalls::extensionNext, "DGifGetExtensionNext" },
        std::pair { &GifCalls::imageDesc, "DGifGetImageDesc" },
        std::pair { &GifCalls::code, "DGifGetCode" },
        std::pair { &GifCalls::codeNext, "DGifGetCodeNext" });
    return calls ? &*calls : nullptr;
}

} // namespace forms
