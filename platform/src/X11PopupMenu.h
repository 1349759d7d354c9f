#pragma once

#include "CairoHandle.h"
#include "ViewTree.h"

#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace zel::platform {

struct Font;

// A popup menu on screen: an override-redirect window with its top-left corner at a point
// of the root window (moved to stay on the screen), drawn with the drawing layer. It holds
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
    void pointerMoved(int x, int y);
    void buttonPressed(int x, int y, int button);
    void buttonReleased(int x, int y, int button);
    void keyPressed(std::uint32_t keysym);
    void exposed() { dirty_ = true; }
    // Closed without a choice (a click elsewhere, the window gone, the view gone).
    void dismiss();

    bool isOpen() const { return state_ == State::open; }
    // Closed, and the click that closed it is over: its release is the menu's too, so it
    // reaches no view once the grab ends.
    bool isFinished() const { return state_ != State::open && !releasePending_; }
    // No button is down any more (its release came before the grab was let go).
    void buttonsUp() { releasePending_ = false; }
    // The chosen item's tag, when an item was chosen.
    bool chosen(std::int64_t* tag) const;

    // Draws the menu if something changed since the last paint.
    void paint();

private:
    enum class State { open, chosen, dismissed };

    int itemAt(int x, int y) const;
    void highlight(int item);
    void choose(int item);

    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_NONE;
    SurfaceHandle surface_;
    Font* font_ = nullptr;
    std::vector<MenuItemRecord> items_;
    int width_ = 0;
    int height_ = 0;
    int highlighted_ = -1;
    int chosenItem_ = -1;
    // A release chooses only after a press in the menu or a move onto an item, so the
    // release of the click that opened the menu chooses nothing.
    bool armed_ = false;
    bool releasePending_ = false;
    bool dirty_ = true;
    bool pointerGrabbed_ = false;
    bool keyboardGrabbed_ = false;
    State state_ = State::open;
};

} // namespace zel::platform
