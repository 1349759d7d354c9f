#pragma once

#include "CairoHandle.h"
#include "ChangedRowCopy.h"
#include "X11Connection.h"
#include "X11SharedSegment.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zel::platform {

// One view's frames on their way to its window. Each paint is drawn whole into the frame;
// sending it compares it with the previous frame (what the server was sent last, kept here)
// and puts only the rectangles of the rows that changed, from shared memory when the
// connection allows it, else through the socket. After anything that may have lost the
// server's copy (an expose, a remap, a new parent) the next send is whole.
class X11BackBuffer {
public:
    // For a window of the root's depth with the connection's native pixels.
    X11BackBuffer(X11Connection& x, int width, int height);
    ~X11BackBuffer();
    X11BackBuffer(const X11BackBuffer&) = delete;
    X11BackBuffer& operator=(const X11BackBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // The frame to draw into: cleared to transparent black, or, not `cleared`, as last drawn.
    cairo_surface_t* beginFrame(bool cleared);
    // The server's copy is gone: the next send is whole.
    void invalidate() { whole_ = true; }
    // Puts what changed since the last send on `window` (not flushed). With `changed`, the
    // drawing is known to have changed only those rows of a frame that was not cleared: the
    // rest is not compared.
    void send(xcb_window_t window, const RowBand* changed = nullptr);

private:
    // Rows [y0, y1) between columns [x0, x1): copied into the previous frame, then put.
    void sendRect(xcb_window_t window, int x0, int x1, int y0, int y1);
    void putThroughSocket(xcb_window_t window, int x0, int x1, int y0, int y1);
    // The server has read the segment for every put sent before.
    void awaitReads();
    std::uint32_t* previousRow(int y) const { return previous_ + std::size_t(y) * width_; }

    X11Connection& x_;
    int width_;
    int height_;
    SurfaceHandle frame_;
    std::unique_ptr<X11SharedSegment> segment_;
    std::vector<std::uint32_t> heap_; // the previous frame without shared memory
    std::uint32_t* previous_;
    std::vector<std::uint32_t> packed_; // a rectangle narrower than the frame, for the socket
    xcb_get_input_focus_cookie_t readFence_{};
    bool fencePending_ = false;
    bool putShared_ = false;
    bool whole_ = true;
    bool cleared_ = true; // the frame being drawn started cleared
};

} // namespace zel::platform
