/*
 * Opens the connection to the X server, looks up once what the backend keeps asking for, and
 * answers small questions about atoms, windows, focus and buttons. The constructor's steps build
 * on each other: the screen gives the root and its visual, these decide whether pixels are native,
 * and shared memory is tried only if they are. The queries that need the server block for its
 * reply, fall back to a plain value when none comes, and free the reply themselves.
 */
#include "X11Connection.h"

#include <xcb/shm.h>

#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

namespace zel::platform {

std::unique_ptr<X11Connection> X11Connection::open(const char* displayName) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screen);
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // failed connection still has to be disconnected to free it.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screen));
}

X11Connection::X11Connection(xcb_connection_t* connection, int screenNumber)
    : connection_(connection) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    screen_ = it.data;
    // The root names its visual only by id; the colour masks are in the records listed under each
    // depth. If none matches, visual_ stays null and the pixels count as not native.
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen_); d.rem;
         xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem;
             xcb_visualtype_next(&v))
            if (v.data->visual_id == screen_->root_visual)
                visual_ = v.data;
    keySymbols_ = xcb_key_symbols_alloc(connection_);
    xembedInfo_ = atom("_XEMBED_INFO");
    xembed_ = atom("_XEMBED");
    imageContext_ = xcb_generate_id(connection_);
    // With exposures on, copies made with this context would put GraphicsExpose or NoExpose events
    // in the queue.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, imageContext_, root(), XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // The server's limit is in units of four bytes: 65535 units are 262140 bytes.
    maxRequestBytes_ = std::size_t(xcb_get_maximum_request_length(connection_)) * 4;
    nativePixels_ = checkNativePixels();
    sharedMemory_ = nativePixels_ && checkSharedMemory();
}

bool X11Connection::checkNativePixels() const {
    if (!visual_ || screen_->root_depth != 24 || visual_->red_mask != 0xFF0000 ||
        visual_->green_mask != 0xFF00 || visual_->blue_mask != 0xFF)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    // Images travel in the server's byte order, which may differ from this machine's when the
    // server is remote.
    if (setup->image_byte_order !=
        (littleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        return false;
    // Depth 24 can be stored in 24 or 32 bits per pixel; only 32 matches Cairo's words.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem;
         xcb_format_next(&f))
        if (f.data->depth == 24)
            return f.data->bits_per_pixel == 32;
    return false;
}

// A remote server would attach a segment of its own machine by the same number: only a
// local socket qualifies.
bool X11Connection::checkSharedMemory() const {
    // Unset, empty or "0" leaves shared memory on; another value, such as "1", turns it off.
    if (const char* off = std::getenv("ZTV_X11_NO_SHM"); off && *off && std::strcmp(off, "0"))
        return false;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fileDescriptor(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_UNIX)
        return false;
    // This reply belongs to the connection's cache and must not be freed, unlike the version reply
    // below.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr);
    const bool offered = version != nullptr;
    std::free(version);
    return offered;
}

X11Connection::~X11Connection() {
    if (device_) {
        cairo_device_finish(device_); // before the connection it draws on goes away
        cairo_device_destroy(device_);
    }
    xcb_key_symbols_free(keySymbols_);
    xcb_free_gc(connection_, imageContext_);
    xcb_disconnect(connection_);
}

xcb_atom_t X11Connection::atom(const char* name) const {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

std::uint32_t X11Connection::keysym(xcb_keycode_t keycode) const {
    return xcb_key_symbols_get_keysym(keySymbols_, keycode, 0);
}

xcb_window_t X11Connection::inputFocus() const {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const xcb_window_t focus = reply ? reply->focus : static_cast<xcb_window_t>(XCB_NONE);
    std::free(reply);
    return focus;
}

xcb_window_t X11Connection::topLevelOf(xcb_window_t window) const {
    // Climbs one parent per round trip: for C in B in A in the root, it returns A. If a window has
    // gone and there is no reply, the last one reached is the answer.
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (!tree)
            return window;
        const xcb_window_t parent = tree->parent, rootWindow = tree->root;
        std::free(tree);
        if (parent == rootWindow || parent == XCB_NONE)
            return window;
        window = parent;
    }
}

bool X11Connection::buttonHeld() const {
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root()), nullptr);
    // Buttons 4 and 5, the wheel, do not count. No reply reads as nothing held.
    const bool held =
        pointer && (pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3));
    std::free(pointer);
    return held;
}

void X11Connection::keepDevice(cairo_surface_t* surface) {
    // Surfaces on one connection share Cairo's device, so the first is enough. The reference taken
    // here keeps it alive after that surface is destroyed.
    if (!device_)
        device_ = cairo_device_reference(cairo_surface_get_device(surface));
}

} // namespace zel::platform
