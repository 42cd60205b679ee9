// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

namespace forms {

// A top-level window its owner ends with itself: a guarded pointer (null once the window has
// deleted itself on closing) that deletes a window still there when the owner goes. It
// deletes through QObject, so the owner's header and destructor need not know the window's
// class; only the code that makes and uses the window does.
template <typename Window> class OwnedWindow
{
public:
    OwnedWindow() = default;
    ~OwnedWindow() { delete window_.data(); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;

    OwnedWindow& operator=(Window* window)
    {
        window_ = window;
        return *this;
    }
    Window* get() const { return static_cast<Window*>(window_.data()); }
    operator Window*() const { return get(); }
    Window* operator->() const { return get(); }
    Window& operator*() const { return *get(); }
    // Gives the window up to the caller, who ends it.
    Window* release()
    {
        Window* window = get();
        window_ = nullptr;
        return window;
    }

private:
    QPointer<QObject> window_;
};

} // namespace forms
