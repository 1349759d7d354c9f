/*
 * Puts a PopupMenuPanel on screen through XCB and Cairo: it places and maps an override-redirect
 * window, takes the pointer and keyboard grabs, and translates X buttons and keysyms into the
 * panel's terms. The constructor maps the window, so grab can be tried next, and repeated until
 * both grabs are held. Input then changes only the panel, and paint carries the result to the
 * window. The destructor gives back the grabs that were won before it destroys the window.
 */
#include "X11PopupMenu.h"

#include <cairo-xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zel::platform {

namespace {

constexpr std::uint32_t kKeysymReturn = 0xff0d;
constexpr std::uint32_t kKeysymEscape = 0xff1b;
constexpr std::uint32_t kKeysymUp = 0xff52;
constexpr std::uint32_t kKeysymDown = 0xff54;
constexpr std::uint32_t kKeysymKeypadEnter = 0xff8d;
constexpr std::uint32_t kKeysymKeypadUp = 0xff97;
constexpr std::uint32_t kKeysymKeypadDown = 0xff99;

// X reports wheel steps as presses and releases of buttons 4 to 7. The panel is told, so that it
// can tell them from clicks.
bool isWheel(int button) {
    return button >= 4 && button <= 7;
}

// Main and keypad keysyms fold into one key, so keypad Enter acts as Return. With Num Lock on, the
// keypad sends digit keysyms instead, which end up as other.
PopupMenuPanel::Key keyOf(std::uint32_t keysym) {
    switch (keysym) {
    case kKeysymEscape:
        return PopupMenuPanel::Key::escape;
    case kKeysymReturn:
    case kKeysymKeypadEnter:
        return PopupMenuPanel::Key::enter;
    case kKeysymDown:
    case kKeysymKeypadDown:
        return PopupMenuPanel::Key::down;
    case kKeysymUp:
    case kKeysymKeypadUp:
        return PopupMenuPanel::Key::up;
    default:
        return PopupMenuPanel::Key::other;
    }
}

} // namespace

X11PopupMenu::X11PopupMenu(xcb_connection_t* connection, const xcb_screen_t* screen,
                           xcb_visualtype_t* visual, std::vector<MenuItemRecord> items, int rootX,
                           int rootY)
    : connection_(connection),
      panel_(std::move(items), screen->width_in_pixels, screen->height_in_pixels) {
    const int screenWidth = screen->width_in_pixels, screenHeight = screen->height_in_pixels;
    const int width = panel_.width(), height = panel_.height();
    // Kept on the screen: moved left and up as far as needed, never past the top-left.
    const int x = std::max(0, std::min(rootX, screenWidth - width));
    // On a screen 1080 high, a menu 300 high asked for at 900 lands at 780. A menu taller than the
    // screen makes the bound negative, and the outer max turns that into 0.
    const int y = std::max(0, std::min(rootY, screenHeight - height));

    window_ = xcb_generate_id(connection_);
    const std::uint32_t mask =
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_SAVE_UNDER | XCB_CW_EVENT_MASK;
    // The server reads the values in ascending order of the mask bits: back pixel,
    // override-redirect, save-under, event mask. A new attribute must be inserted at its bit's
    // place.
    const std::uint32_t values[] = {
        screen->white_pixel, 1, 1,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
            XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
    // Override-redirect lets the map take effect without a window manager. A grab sent later on
    // this connection therefore finds the window viewable, without which the server would refuse
    // it.
    xcb_map_window(connection_, window_);
    surface_.reset(cairo_xcb_surface_create(connection_, window_, visual, width, height));
    xcb_flush(connection_);
}

X11PopupMenu::~X11PopupMenu() {
    if (pointerGrabbed_)
        xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    if (keyboardGrabbed_)
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    cairo_surface_finish(surface_.get()); // its last requests go out before the window goes
    surface_.reset();
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
}

// Both requests are sent before either reply is awaited, so the two cost one round trip. A grab
// already held is not asked for again: a retry after winning only the pointer asks only for the
// keyboard.
bool X11PopupMenu::grab() {
    // Every pointer event comes to the menu, in its coordinates, wherever the pointer is.
    xcb_grab_pointer_cookie_t pointer{};
    xcb_grab_keyboard_cookie_t keyboard{};
    if (!pointerGrabbed_)
        pointer = xcb_grab_pointer(connection_, 0, window_,
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_POINTER_MOTION,
                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                   XCB_CURRENT_TIME);
    if (!keyboardGrabbed_)
        keyboard = xcb_grab_keyboard(connection_, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC);
    if (!pointerGrabbed_) {
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(connection_, pointer, nullptr);
        // No reply at all, as on a broken connection, counts as not held. free accepts the null.
        pointerGrabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    if (!keyboardGrabbed_) {
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(connection_, keyboard, nullptr);
        keyboardGrabbed_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    return grabbed();
}

void X11PopupMenu::buttonPressed(int x, int y, int button) {
    panel_.buttonPressed(x, y, isWheel(button));
}

void X11PopupMenu::buttonReleased(int x, int y, int button) {
    panel_.buttonReleased(x, y, isWheel(button));
}

void X11PopupMenu::keyPressed(std::uint32_t keysym) {
    panel_.keyPressed(keyOf(keysym));
}

void X11PopupMenu::paint() {
    // The flush is skipped when the panel reports that it drew nothing.
    if (panel_.paint(surface_.get()))
        xcb_flush(connection_);
}

} // namespace zel::platform
