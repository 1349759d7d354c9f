/*
 * Makes and runs a plain top-level window of fixed size on an X connection of its own. create
 * opens the connection, creates the window unmapped and writes all its properties before the first
 * flush, so a window manager finds them complete when show maps it. The caller then polls
 * closeRequested, which reads the connection's events and hides the window when the user closes
 * it. Hiding keeps the window, so show can bring it back; only the destructor destroys it.
 */
#include "zel/platform/X11TopLevelWindow.h"

#include "Utf.h"
#include "X11Connection.h"
#include "X11SizeHints.h"

#include <algorithm>
#include <cstdlib>

namespace zel::platform {

namespace {

// The server refuses a window with a zero side, and its coordinates are signed 16-bit: 0 becomes
// 1, and 40000 becomes 32767.
std::uint16_t extent(int v) {
    return static_cast<std::uint16_t>(std::clamp(v, 1, 32767));
}

void setText(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

// WM_NAME is Latin-1: what it cannot hold becomes '?'.
std::string latin1(const std::string& utf8) {
    std::string out;
    // U+00E9 becomes the single byte E9, while U+20AC becomes '?'. A character beyond U+FFFF
    // arrives as two surrogates and still gives only one '?'.
    for (char16_t unit : utf16FromUtf8(utf8.c_str())) {
        if (unit >= 0xDC00 && unit < 0xE000)
            continue; // the second half of a pair, whose first gave the '?'
        out += unit < 0x100 ? static_cast<char>(unit) : '?';
    }
    return out;
}

} // namespace

std::unique_ptr<X11TopLevelWindow> X11TopLevelWindow::create(const std::string& title, int width,
                                                             int height, const char* displayName) {
    std::unique_ptr<X11Connection> x = X11Connection::open(displayName);
    if (!x)
        return nullptr;
    xcb_connection_t* c = x->get();
    const xcb_window_t window = xcb_generate_id(c);
    // No events selected: the window manager's messages reach the window's maker regardless.
    const std::uint32_t values[] = {x->screen()->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x->root(), 0, 0, extent(width),
                      extent(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x->screen()->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    // From here the connection belongs to the new object and x is empty, so later lines go through
    // made. The raw pointer c stays good, as the connection itself has not moved.
    std::unique_ptr<X11TopLevelWindow> made(new X11TopLevelWindow(std::move(x), window));
    // Latin-1 for window managers of old, UTF-8 for the others.
    setText(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, latin1(title));
    setText(c, window, made->x_->atom("_NET_WM_NAME"), made->x_->atom("UTF8_STRING"), title);
    // WM_HINTS: input from the window manager, shown in the normal state.
    constexpr std::uint32_t kInputHint = 1, kStateHint = 2, kNormalState = 1;
    // The fields are flags, input and initial state; the other six stay zero, and their flag bits
    // are unset.
    const std::uint32_t hints[9] = {kInputHint | kStateHint, 1, kNormalState};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        9, hints);
    // Listing WM_DELETE_WINDOW makes the window manager send a message when the user closes the
    // window. Without it, the usual answer is to cut the client's connection.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, made->protocols_, XCB_ATOM_ATOM, 32, 1,
                        &made->deleteWindow_);
    publishFixedSize(c, window, extent(width), extent(height));
    made->x_->flush();
    return made;
}

// The atoms are looked up through x_, because the parameter is empty once it has been moved from.
X11TopLevelWindow::X11TopLevelWindow(std::unique_ptr<X11Connection> connection,
                                     std::uint32_t window)
    : x_(std::move(connection)), window_(window), protocols_(x_->atom("WM_PROTOCOLS")),
      deleteWindow_(x_->atom("WM_DELETE_WINDOW")) {}

X11TopLevelWindow::~X11TopLevelWindow() {
    xcb_destroy_window(x_->get(), window_);
    x_->flush();
}

bool X11TopLevelWindow::show() {
    if (x_->broken())
        return false;
    // Mapping a window that is already mapped does nothing, so on a second call it is this
    // restacking that asks for the window to be brought to the front.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_map_window(x_->get(), window_);
    xcb_configure_window(x_->get(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    x_->flush();
    return true;
}

// As the protocol for withdrawing a window has it: unmapped, and a synthetic UnmapNotify to the
// root for a window manager that holds it iconified (and so saw no unmap).
void X11TopLevelWindow::hide() {
    xcb_unmap_window(x_->get(), window_);
    // Zeroing leaves from_configure false, as the withdrawal protocol wants it.
    xcb_unmap_notify_event_t unmap{};
    unmap.response_type = XCB_UNMAP_NOTIFY;
    unmap.event = x_->root();
    unmap.window = window_;
    xcb_send_event(x_->get(), 0, x_->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&unmap));
    x_->flush();
}

void X11TopLevelWindow::setSize(int width, int height) {
    const std::uint32_t size[] = {extent(width), extent(height)};
    xcb_configure_window(x_->get(), window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    // The hints take the same clamped numbers as the window. Left at the old size, they would pin
    // its minimum and maximum there.
    publishFixedSize(x_->get(), window_, size[0], size[1]);
    x_->flush();
}

// Never blocks: it empties the queue, dropping other events, and folds several close messages into
// one answer. A request is reported once, but a broken connection gives true on every call, so a
// polling caller can end.
bool X11TopLevelWindow::closeRequested() {
    bool requested = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
        // The top bit marks an event sent by another client, as close messages are: 161 masked
        // gives 33, the client message code.
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            // The format is checked before data32 is read, since only format 32 fills the data
            // with 32-bit values.
            requested = requested || (e->window == window_ && e->type == protocols_ &&
                                      e->format == 32 && e->data.data32[0] == deleteWindow_);
        }
        std::free(event);
    }
    if (requested)
        hide();
    return requested || x_->broken();
}

} // namespace zel::platform
