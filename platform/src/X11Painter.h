#pragma once

#include "CairoHandle.h"
#include "ViewTree.h"
#include "X11BackBuffer.h"
#include "X11Connection.h"

#include <functional>
#include <map>
#include <memory>

namespace zel::platform {

// What the views' windows are painted through: a back buffer per view that sends only what
// changed, or, where the server's pixels are not laid out as Cairo's, a Cairo surface of the
// window that converts. Either is dropped with its view, and all of them before the connection
// closes.
class X11Painter {
public:
    explicit X11Painter(X11Connection& x) : x_(x) {}
    ~X11Painter();
    X11Painter(const X11Painter&) = delete;
    X11Painter& operator=(const X11Painter&) = delete;

    // Draws `view` (`draw` with the context of a frame `width` by `height`) and shows it in its
    // window `id`; an `opaque` view draws over what it drew last. `draw` may forget the view:
    // then nothing is shown.
    void paint(const View* view, xcb_window_t id, int width, int height, bool opaque,
               const std::function<void(Context*)>& draw);
    // The server's copy of the view's window may be gone: the next paint is sent whole.
    void invalidate(const View* view);
    // The view's window has a new size.
    void resized(const View* view, int width, int height);
    void forget(const View* view);

private:
    void paintThroughCairo(const View* view, xcb_window_t id, int width, int height,
                           const std::function<void(Context*)>& draw);

    X11Connection& x_;
    std::map<const View*, std::unique_ptr<X11BackBuffer>> backBuffers_;
    std::map<const View*, SurfaceHandle> surfaces_;
};

} // namespace zel::platform
