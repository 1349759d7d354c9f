#pragma once

#include "CairoHandle.h"
#include "PopupMenuPanel.h"
#include "ViewTree.h"

#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace zel::platform {

// A popup menu on screen: an override-redirect window with its top-left corner at a point
// of the root window (moved to stay on the screen), showing a PopupMenuPanel. It holds
// the pointer and the keyboard while it is open and turns what they do into a choice; the
// caller's event loop feeds it the events of its window.
class X11PopupMenu {
public:
    X11PopupMenu(xcb_connection_t* connection, const xcb_screen_t* screen, xcb_visualtype_t* visual,
                 std::vector<MenuItemRecord> items, int rootX, int rootY);
    ~X11PopupMenu();
    X11PopupMenu(const X11PopupMenu&) = delete;
    X11PopupMenu& operator=(const X11PopupMenu&) = delete;

    xcb_window_t window() const { return window_; }
    cairo_surface_t* surface() const { return surface_.get(); }

    // Takes the pointer and the keyboard; true once both are held. Fails while another
    // client holds them, so the caller retries.
    bool grab();
    bool grabbed() const { return pointerGrabbed_ && keyboardGrabbed_; }

    // Pointer positions are in the menu window's coordinates and may lie outside it.
    void pointerMoved(int x, int y) { panel_.pointerMoved(x, y); }
    void buttonPressed(int x, int y, int button);
    void buttonReleased(int x, int y, int button);
    void keyPressed(std::uint32_t keysym);
    void exposed() { panel_.exposed(); }
    // Closed without a choice (a click elsewhere, the window gone, the view gone).
    void dismiss() { panel_.dismiss(); }

    bool isOpen() const { return panel_.isOpen(); }
    // Closed, and the click that closed it is over: its release is the menu's too, so it
    // reaches no view once the grab ends.
    bool isFinished() const { return panel_.isFinished(); }
    // No button is down any more (its release came before the grab was let go).
    void buttonsUp() { panel_.buttonsUp(); }
    // The chosen item's tag, when an item was chosen.
    bool chosen(std::int64_t* tag) const { return panel_.chosen(tag); }

    // Draws the menu if something changed since the last paint.
    void paint();

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_NONE;
    SurfaceHandle surface_;
    PopupMenuPanel panel_;
    bool pointerGrabbed_ = false;
    bool keyboardGrabbed_ = false;
};

} // namespace zel::platform
