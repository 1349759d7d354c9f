#pragma once

#include "ViewTree.h"
#include "X11Connection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace zel::platform {

// The X windows behind the views: one InputOutput child window per view, the host's windows
// its views are embedded in, and the top-level windows whose focus stands for the platform
// window's. Knows which view a window is and makes the requests that create, move, show, hide
// and destroy them; what a view record means is the view tree's.
class X11Windows {
public:
    explicit X11Windows(X11Connection& x) : x_(x) {}

    // A window for `view` at `frame`, under the root until the view is attached.
    void create(View* view, Rect frame);
    // The host's window `id` holds `host`; it and its top-level are watched for being mapped,
    // unmapped, reparented, destroyed, resized and (the top-level) losing the focus.
    void adoptHost(View* host, xcb_window_t id, xcb_window_t topLevel);
    // The record of a top-level window, made by `make` (with its focus events) on first use.
    template <typename Make> Window* topLevel(xcb_window_t id, Make make) {
        Window*& window = topLevels_[id];
        if (!window) {
            window = make();
            watchFocus(id);
        }
        return window;
    }
    // The platform window whose top-level is `id`, or null.
    Window* topLevelWindow(xcb_window_t id) const;

    // The window of a view, or XCB_NONE.
    xcb_window_t idOf(const View* view) const;
    // The view whose own window `id` is (live or not: the tree decides), or null.
    View* viewOf(xcb_window_t id) const;
    // The host view embedded in the host's window `id`, or null.
    View* hostOf(xcb_window_t id) const;

    // Shows `view`'s window in its superview's (the host's: with the embedding's mapped flag).
    void attach(View* view);
    // Hides `view`'s window and takes it back under the root.
    void detach(const View* view);
    // Forgets `view`; its window goes unless it is the host's.
    void forget(const View* view);
    // Moves and sizes `view`'s window to its frame.
    void place(const View* view);
    void focus(const View* view);
    // Whether `view`'s window takes the key events typed while it or a window inside it has
    // the focus or the pointer (its own views'), or lets them go on to its ancestors.
    void takeKeys(const View* view, bool take);

private:
    // The window asks to keep its size: an embedding toolkit that reads the hints (suil's
    // wrappers do) centres it in a larger slot instead of stretching it past what is painted.
    void publishSizeHints(const View* view);
    void watchFocus(xcb_window_t id);

    X11Connection& x_;
    std::map<const View*, xcb_window_t> ids_;
    std::map<xcb_window_t, View*> views_;
    std::map<xcb_window_t, View*> hosts_;
    std::map<xcb_window_t, Window*> topLevels_;
};

// Sizes and positions clamped to what the protocol carries.
inline std::uint16_t xExtent(double v) {
    return static_cast<std::uint16_t>(std::clamp(std::lround(v), 1L, 32767L));
}

inline std::int16_t xPosition(double v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace zel::platform
