// SPDX-License-Identifier: GPL-2.0-or-later
// The wallpaper of a bare X11 session: a pixmap of the screen's size drawn from the picture,
// made the root window's background and announced with _XROOTPMAP_ID and ESETROOT_PMAP_ID,
// the properties compositors and terminals read. The connection that made it closes with its
// resources kept, so the wallpaper stays after the program ends.
#include "app/forms/error.h"
#include "app/picture/picture.h"
#include "app/platform/wallpaper_setter.h"

#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace forms {

namespace {

struct ConnectionCloser
{
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

template <typename Reply> std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply)
{
    return { reply, &std::free };
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_pixmap_t pixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property)
{
    const auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_NONE;
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

// Bits per pixel of the server's pictures of that depth; 0 when it has none.
int bitsPerPixel(const xcb_setup_t* setup, uint8_t depth)
{
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    return 0;
}

const xcb_visualtype_t* visualOf(const xcb_screen_t* screen)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths))
        for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual)
                return v.data;
    return nullptr;
}

// The screen's pixels as the server takes them: 32 bits a pixel, red, green and blue where
// the root's visual has them, in the server's byte order.
bool fitsServer(const xcb_setup_t* setup, const xcb_screen_t* screen)
{
    const xcb_visualtype_t* visual = visualOf(screen);
    return visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR
        && (screen->root_depth == 24 || screen->root_depth == 32)
        && bitsPerPixel(setup, screen->root_depth) == 32 && visual->red_mask == 0xff0000
        && visual->green_mask == 0x00ff00 && visual->blue_mask == 0x0000ff;
}

} // namespace

QImage composeWallpaper(const QImage& picture, QSize screen, WallpaperLayout layout)
{
    QImage canvas(screen, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    switch (layout) {
    case WallpaperLayout::Tile:
        painter.fillRect(canvas.rect(), QBrush(picture)); // a texture from the top-left corner
        break;
    case WallpaperLayout::Center:
        painter.drawImage(QPoint((screen.width() - picture.width()) / 2,
                              (screen.height() - picture.height()) / 2),
            picture);
        break;
    case WallpaperLayout::Stretch:
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(canvas.rect(), picture);
        break;
    }
    return canvas;
}

bool setRootWallpaper(const QString& path, WallpaperLayout layout, const MemoryBudget& memory)
{
    int screenNumber = 0;
    const Connection connection(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.rem ? screens.data : nullptr;
    if (!screen || !fitsServer(setup, screen))
        return false;
    const xcb_window_t root = screen->root;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    if (width <= 0 || height <= 0)
        return false;

    // Stretched, the picture is decoded no larger than the screen needs.
    const QSize screenSize(width, height);
    QImage picture;
    try {
        const bool stretched = layout == WallpaperLayout::Stretch;
        const Picture loaded = Picture::load(path, stretched ? screenSize : QSize(), { memory });
        picture = stretched ? loaded.render(screenSize) : loaded.full();
    } catch (const Error&) {
        return false;
    }
    if (picture.isNull())
        return false;

    QImage canvas = composeWallpaper(picture, screenSize, layout);
    const bool serverBigEndian = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    if (serverBigEndian != (QSysInfo::ByteOrder == QSysInfo::BigEndian)) {
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<quint32*>(canvas.scanLine(y));
            std::transform(row, row + width, row, [](quint32 p) { return qbswap(p); });
        }
    }

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (const auto error = owned(xcb_request_check(c,
            xcb_create_pixmap_checked(
                c, screen->root_depth, pixmap, root, uint16_t(width), uint16_t(height)))))
        return false;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In bands of rows that fit one request.
    const qsizetype rowBytes = qsizetype(width) * 4;
    const qsizetype requestBytes = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerBand = int(std::clamp<qsizetype>(requestBytes / rowBytes, 1, height));
    for (int y = 0; y < height; y += rowsPerBand) {
        const int rows = std::min(rowsPerBand, height - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(width), uint16_t(rows), 0,
            int16_t(y), 0, screen->root_depth, uint32_t(rowBytes * rows), canvas.constScanLine(y));
    }
    xcb_free_gc(c, gc);

    // The pixmap an earlier setter left (the same in both properties, by the convention) goes
    // with the resources of the connection that kept it.
    const xcb_atom_t rootPixmapAtom = atomNamed(c, "_XROOTPMAP_ID");
    const xcb_atom_t setRootAtom = atomNamed(c, "ESETROOT_PMAP_ID");
    if (rootPixmapAtom == XCB_ATOM_NONE || setRootAtom == XCB_ATOM_NONE)
        return false;
    const xcb_pixmap_t earlier = pixmapProperty(c, root, rootPixmapAtom);
    if (earlier != XCB_NONE && earlier == pixmapProperty(c, root, setRootAtom))
        xcb_kill_client(c, earlier);

    for (const xcb_atom_t property : { rootPixmapAtom, setRootAtom })
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, root, property, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    const uint32_t background[] = { pixmap };
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, background);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // A round trip: every request above has been taken when the reply comes, and any error
    // has come before it.
    const auto focus = owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    bool failed = !focus || xcb_connection_has_error(c);
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        failed = failed || event->response_type == 0;
        std::free(event);
    }
    return !failed;
}

} // namespace forms
