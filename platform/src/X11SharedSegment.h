#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <memory>

namespace zel::platform {

// A System V shared memory segment both this process and the X server have attached, for
// images the server reads in place instead of through the socket. It is marked for removal
// as soon as the server holds it, so a crash leaves nothing behind; it goes away with the
// last detach (the object's end, or the server's when the connection ends).
class X11SharedSegment {
public:
    // Null when any step fails (no segment, no mapping, the server refused to attach it or
    // does not see what is written to it). For images of depth 24 on `root`'s screen.
    static std::unique_ptr<X11SharedSegment> attach(xcb_connection_t* connection, xcb_window_t root,
                                                    std::size_t bytes);
    ~X11SharedSegment();
    X11SharedSegment(const X11SharedSegment&) = delete;
    X11SharedSegment& operator=(const X11SharedSegment&) = delete;

    unsigned char* data() const { return data_; }
    xcb_shm_seg_t id() const { return id_; }

private:
    X11SharedSegment(xcb_connection_t* connection, xcb_shm_seg_t id, unsigned char* data)
        : connection_(connection), id_(id), data_(data) {}

    xcb_connection_t* connection_;
    xcb_shm_seg_t id_;
    unsigned char* data_;
};

} // namespace zel::platform
