// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/wmf_scan.h"

#include <libwmf/api.h>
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

void checkSize(const forms::PixelSize& size)
{
    if (size.width <= 0 || size.height <= 0 || size.width > 1'000'000 || size.height > 1'000'000)
        throw std::runtime_error("WMF records no usable size");
}

} // namespace

MetafileFrame wmfFrame(std::string_view bytes)
{
    if (const auto placeable = forms::placeableWmfSize(bytes)) {
        checkSize(*placeable);
        return { *placeable, QRectF() };
    }
    // Without a placeable header the file records no physical size: libwmf's own estimate
    // from the extent its scan finds is used (72 logical units per inch for small pictures,
    // else 1440). libwmf needs a device to scan with; its SVG device is never played here.
    wmfAPI_Options options {};
    options.function = wmf_svg_function;
    wmfAPI* raw = nullptr;
    const auto created = wmf_api_create(
        &raw, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_DEBUG, &options);
    const Api api(raw);
    check(created, "start");
    // libwmf reads through a non-const pointer; give it a private copy.
    std::vector<unsigned char> input(bytes.begin(), bytes.end());
    check(wmf_mem_open(api.get(), input.data(), long(input.size())), "open");
    wmfD_Rect box {};
    check(wmf_scan(api.get(), 0, &box), "scan");
    unsigned int width = 0;
    unsigned int height = 0;
    check(wmf_display_size(api.get(), &width, &height, 96, 96), "size");
    const forms::PixelSize size { std::int64_t(width), std::int64_t(height) };
    checkSize(size);
    return { size, QRectF(QPointF(box.TL.x, box.TL.y), QPointF(box.BR.x, box.BR.y)) };
}

} // namespace metafile_helper
