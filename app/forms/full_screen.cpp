// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/full_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace forms {

bool isCloseKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Escape || key.matches(QKeySequence::Close);
}

namespace {

xcb_atom_t internedAtom(xcb_connection_t* c, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

constexpr const char* skipStates[] = { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" };

// Adds the two states to the window's _NET_WM_STATE while it is not yet mapped: Qt merges its
// own states into what it finds there as it maps the window.
void addSkipStates(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t state = internedAtom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        atoms.assign(held, held + xcb_get_property_value_length(reply.get()) / 4);
    }
    for (const char* name : skipStates) {
        const xcb_atom_t skip = internedAtom(c, name);
        if (skip != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), skip) == atoms.end())
            atoms.push_back(skip);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(c);
}

// Asks the window manager for the two states of a mapped window, as the window-manager
// hints specify: a window shown again may have been withdrawn after the property was set,
// and the manager drops the property then.
void requestSkipStates(xcb_connection_t* c, xcb_window_t window)
{
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
    if (!tree)
        return;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = internedAtom(c, "_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = internedAtom(c, skipStates[0]);
    message.data.data32[2] = internedAtom(c, skipStates[1]);
    message.data.data32[3] = 1; // from an application
    xcb_send_event(c, 0, tree->root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

xcb_connection_t* x11Connection()
{
    // The offscreen platform answers for X11 too, without windows on a server.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The window's native window now: a change of its flags can give it a new one without the
// widget being told.
xcb_window_t nativeWindow(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && handle->handle() ? static_cast<xcb_window_t>(handle->winId()) : XCB_NONE;
}

// Sets the states on the native window before it is first mapped, for the first look of the
// task bar, and asks for them each time the window has been shown, in case the window
// manager dropped them as the window was withdrawn or a new native window took its place.
class TaskListWatch : public QObject
{
public:
    explicit TaskListWatch(QWidget& window)
        : QObject(&window)
        , window_(window)
    { }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::WinIdChange && event->type() != QEvent::Show)
            return false;
        xcb_connection_t* c = x11Connection();
        if (!c || !window_.isWindow())
            return false;
        if (event->type() == QEvent::WinIdChange && nativeWindow(window_) != XCB_NONE)
            addSkipStates(c, nativeWindow(window_));
        // A show that the program asks for (not one the window manager reports): the map
        // request goes first on the same connection, so the manager has the window by the
        // time it reads the request.
        if (event->type() == QEvent::Show && !event->spontaneous())
            QMetaObject::invokeMethod(
                this,
                [this, c] {
                    if (window_.isVisible() && nativeWindow(window_) != XCB_NONE)
                        requestSkipStates(c, nativeWindow(window_));
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void keepOutOfTaskList(QWidget& window)
{
    window.installEventFilter(new TaskListWatch(window));
}

} // namespace forms
