#pragma once

#include <cairo.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zel::platform {

// The connection to the X server with what the backend looks up on it once: the screen,
// its visual, the keyboard map, the atoms of the embedding protocol and how images reach the
// server. Closing it finishes Cairo's device for it first, so whatever drew on it has let go
// of it.
class X11Connection {
public:
    // Null when the display cannot be opened (null name: $DISPLAY).
    static std::unique_ptr<X11Connection> open(const char* displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    xcb_visualtype_t* visual() const { return visual_; }
    xcb_atom_t xembedInfo() const { return xembedInfo_; }
    xcb_atom_t xembed() const { return xembed_; }
    int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }
    void flush() const { xcb_flush(connection_); }

    // The unshifted keysym of a key.
    std::uint32_t keysym(xcb_keycode_t keycode) const;
    // The window that has the input focus (or None, or PointerRoot).
    xcb_window_t inputFocus() const;
    // The child of the root that holds `window`.
    xcb_window_t topLevelOf(xcb_window_t window) const;
    // Whether one of the first three pointer buttons is down.
    bool buttonHeld() const;
    // Whether the windows' pixels are 32-bit words 0x..RRGGBB in this process's byte order,
    // as in Cairo's image surfaces: then images are sent as they are drawn.
    bool nativePixels() const { return nativePixels_; }
    // Whether images may go through shared memory (MIT-SHM): the server offers it, the
    // connection is a local socket, ZTV_X11_NO_SHM is unset and no attach has failed.
    bool sharedMemory() const { return sharedMemory_; }
    void giveUpSharedMemory() { sharedMemory_ = false; }
    // A graphics context for putting images on windows of the root's depth.
    xcb_gcontext_t imageContext() const { return imageContext_; }
    std::size_t maxRequestBytes() const { return maxRequestBytes_; }

    // Keeps Cairo's device of a surface drawn on this connection, to finish it on closing.
    void keepDevice(cairo_surface_t* surface);
    // The atom of that name, made if new; XCB_ATOM_NONE when the server does not answer.
    xcb_atom_t atom(const char* name) const;

private:
    X11Connection(xcb_connection_t* connection, int screenNumber);
    bool checkNativePixels() const;
    bool checkSharedMemory() const;

    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
    xcb_visualtype_t* visual_ = nullptr;
    xcb_key_symbols_t* keySymbols_ = nullptr;
    cairo_device_t* device_ = nullptr;
    xcb_atom_t xembedInfo_ = XCB_ATOM_NONE;
    xcb_atom_t xembed_ = XCB_ATOM_NONE;
    xcb_gcontext_t imageContext_ = 0;
    std::size_t maxRequestBytes_ = 0;
    bool nativePixels_ = false;
    bool sharedMemory_ = false;
};

} // namespace zel::platform
