// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/convert_wmf.h"

#include "app/picture/metafile_helper/svg_mend.h"
#include "app/picture/metafile_helper/svg_root.h"
#include "app/picture/metafile_helper/xml_text.h"

#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/svg.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace metafile_helper {

namespace {

struct ApiDeleter
{
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};
using Api = std::unique_ptr<wmfAPI, ApiDeleter>;

void check(wmf_error_t error, const char* step)
{
    if (error != wmf_E_None)
        throw std::runtime_error(
            std::string("libwmf: ") + step + " failed (error " + std::to_string(int(error)) + ")");
}

// The SVG device's own text drawer, which writes the metafile's text bytes unescaped.
struct TextDrawer
{
    void (*draw)(wmfAPI*, wmfDrawText_t*) = nullptr;
};

// Hands the SVG device the text as escaped ASCII, so the SVG stays well-formed whatever the
// file's strings hold. Called from libwmf's C code: nothing may be thrown through it.
void drawEscapedText(wmfAPI* api, wmfDrawText_t* text) noexcept
{
    const auto* drawer = static_cast<const TextDrawer*>(api->user_data);
    try {
        std::string escaped = xmlText(text->str ? text->str : "");
        wmfDrawText_t copy = *text;
        copy.str = escaped.data();
        drawer->draw(api, &copy);
    } catch (...) {
        // Out of memory under the helper's limit: the text is left out.
    }
}

// Without a placeable header the file records no physical size; libwmf's own estimate from
// the extent it scanned is used (72 logical units per inch for small pictures, else 1440).
forms::PixelSize naturalSize(wmfAPI* api, std::string_view bytes)
{
    if (const auto placeable = forms::placeableWmfSize(bytes))
        return *placeable;
    unsigned int width = 0;
    unsigned int height = 0;
    check(wmf_display_size(api, &width, &height, 96, 96), "size");
    return { width, height };
}

void checkSize(const forms::PixelSize& size)
{
    if (size.width <= 0 || size.height <= 0 || size.width > 1'000'000 || size.height > 1'000'000)
        throw std::runtime_error("WMF records no usable size");
}

// libwmf with its SVG device, not yet reading anything.
Api startLibwmf()
{
    wmfAPI_Options options {};
    options.function = wmf_svg_function;
    wmfAPI* raw = nullptr;
    const auto created = wmf_api_create(
        &raw, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_DEBUG, &options);
    Api api(raw);
    check(created, "start");
    return api;
}

} // namespace

WmfFrame wmfFrame(std::string_view bytes)
{
    if (const auto placeable = forms::placeableWmfSize(bytes)) {
        checkSize(*placeable);
        return { *placeable, QRectF() };
    }
    std::vector<unsigned char> input(bytes.begin(), bytes.end());
    const Api api = startLibwmf();
    check(wmf_mem_open(api.get(), input.data(), long(input.size())), "open");
    wmfD_Rect box {};
    check(wmf_scan(api.get(), 0, &box), "scan");
    const auto size = naturalSize(api.get(), bytes);
    checkSize(size);
    return { size, QRectF(QPointF(box.TL.x, box.TL.y), QPointF(box.BR.x, box.BR.y)) };
}

Converted convertWmf(std::string_view bytes)
{
    // libwmf reads through a non-const pointer; give it a private copy.
    std::vector<unsigned char> input(bytes.begin(), bytes.end());
    const Api api = startLibwmf();

    auto* functions = static_cast<wmfFunctionReference*>(api->function_reference);
    TextDrawer svgText { functions->draw_text };
    api->user_data = &svgText;
    functions->draw_text = drawEscapedText;

    check(wmf_mem_open(api.get(), input.data(), long(input.size())), "open");
    wmfD_Rect box {};
    check(wmf_scan(api.get(), 0, &box), "scan");

    const auto size = naturalSize(api.get(), bytes);
    checkSize(size);

    auto* device = WMF_SVG_GetData(api.get());
    device->out = wmf_stream_create(api.get(), nullptr);
    if (!device->out)
        throw std::runtime_error("libwmf: out of memory");
    static char description[] = "lumora-metafile";
    device->Description = description;
    device->bbox = box;
    device->width = static_cast<unsigned int>(size.width);
    device->height = static_cast<unsigned int>(size.height);
    // Embedded bitmaps go into the SVG as data, never into files of their own.
    device->flags |= WMF_SVG_INLINE_IMAGES;

    const auto played = wmf_play(api.get(), 0, &box);
    char* buffer = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(api.get(), device->out, &buffer, &length);
    device->out = nullptr;
    check(played, "play");
    if (!buffer || length == 0)
        throw std::runtime_error("libwmf wrote no SVG");

    // The buffer belongs to libwmf's allocator, released with the API handle.
    return { withRootSize(withUnfilledPolylines(std::string(buffer, length)), size), size };
}

} // namespace metafile_helper
