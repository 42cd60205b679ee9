// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/xroot.h"

#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Answers questions about the root window in two ways: the wallpaper pixmap ids come from running
// xprop and parsing its text, while pixels, pixmap existence and selection ownership come from
// direct xcb requests. Each xcb query opens its own connection, and the deleter here closes it on
// every return path, so no state passes between calls. Failure is reported as nullopt, a null
// image or false.
struct Disconnect
{
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

Connection connectToServer(xcb_screen_t** screen)
{
    int number = 0;
    Connection c(xcb_connect(nullptr, &number));
    // xcb_connect returns an object even when connecting fails, so a null test would miss it; the
    // deleter releases that object too.
    if (xcb_connection_has_error(c.get()))
        return nullptr;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < number && it.rem; ++i)
        xcb_screen_next(&it);
    *screen = it.data;
    return c;
}

quint32 pixmapIn(const QString& xprop, const char* property)
{
    // A line ending in "pixmap id # 0x1a00003" yields 0x1a00003. An unset property prints no such
    // line, so the result is 0.
    const QRegularExpression line(QString(property) + "\\(PIXMAP\\): pixmap id # (0x[0-9a-fA-F]+)");
    const QRegularExpressionMatch match = line.match(xprop);
    return match.hasMatch() ? match.captured(1).toUInt(nullptr, 16) : 0;
}

} // namespace

std::optional<RootPixmaps> rootPixmaps()
{
    QProcess xprop;
    xprop.start("xprop", { "-root", "_XROOTPMAP_ID", "ESETROOT_PMAP_ID" });
    // Also false when xprop cannot be started. The caller can tell this nullopt from unset
    // properties, which give zeros.
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return std::nullopt;
    const QString output = QString::fromUtf8(xprop.readAllStandardOutput());
    return RootPixmaps { pixmapIn(output, "_XROOTPMAP_ID"), pixmapIn(output, "ESETROOT_PMAP_ID") };
}

QImage rootImage()
{
    xcb_screen_t* screen = nullptr;
    const Connection c = connectToServer(&screen);
    if (!c || !screen)
        return {};
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    QImage image(width, height, QImage::Format_RGB32);
    // In bands, so that no reply is larger than a few megabytes.
    constexpr int band = 128;
    // A height of 1080 gives eight bands of 128 rows and a last one of 56.
    for (int y = 0; y < height; y += band) {
        const int rows = std::min(band, height - y);
        const auto cookie = xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0,
            int16_t(y), uint16_t(width), uint16_t(rows), ~0u);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(c.get(), cookie, nullptr), &std::free);
        // Accepts only four bytes a pixel without row padding: 1920 x 128 must be 983040 bytes.
        // Anything else would make the row copies below misread the reply.
        if (!reply || xcb_get_image_data_length(reply.get()) != width * rows * 4)
            return {};
        const uint8_t* data = xcb_get_image_data(reply.get());
        for (int r = 0; r < rows; ++r)
            std::memcpy(image.scanLine(y + r), data + qsizetype(r) * width * 4, size_t(width) * 4);
    }
    return image;
}

bool pixmapExists(quint32 pixmap)
{
    xcb_screen_t* screen = nullptr;
    const Connection c = connectToServer(&screen);
    if (!c)
        return false;
    xcb_generic_error_t* error = nullptr;
    // The geometry request serves as an existence test: an unknown id brings an error and no
    // reply. The id of a window would pass as well.
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), pixmap), &error), &std::free);
    std::free(error);
    return reply != nullptr;
}

bool selectionOwned(const char* selection)
{
    xcb_screen_t* screen = nullptr;
    const Connection c = connectToServer(&screen);
    if (!c)
        return false;
    // The 0 lets the server create a missing atom, so an unknown name reaches the owner query and
    // comes back unowned.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c.get(),
            xcb_intern_atom(c.get(), 0, uint16_t(std::strlen(selection)), selection), nullptr),
        &std::free);
    if (!atom)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(
            c.get(), xcb_get_selection_owner(c.get(), atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}
