/*
 * Translates platform view events into messages for the window in handle, or for the capturing
 * window when the mouse is dragged or released. Handlers that carry an event record its modifiers
 * before sending, so GetKeyState agrees with the message being handled. A procedure may destroy
 * its window during a send, which deletes this view too; code after a send therefore uses locals
 * and checks that the window is live before touching it. Once DestroyWindow clears handle, events
 * for the view send nothing to that window.
 */
#include "zel/native_bridge/NativeView.h"

#include "WindowRegistry.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/native_bridge/Window.h"
#include "zel/platform/Context.h"
#include "zel/platform/Event.h"

#include <algorithm>
#include <cmath>

using namespace zel::native_bridge;
using zel::platform::Event;

namespace {

// Leaves MK_LBUTTON to the callers, since only they know whether the button is down.
WPARAM mouseFlags(std::uint64_t platformFlags) {
    WPARAM flags = 0;
    if (platformFlags & zel::platform::kShiftKeyMask)
        flags |= MK_SHIFT;
    if (platformFlags & (zel::platform::kControlKeyMask | zel::platform::kAlternateKeyMask))
        flags |= MK_CONTROL;
    return flags;
}

// The event's position in `view`'s coordinates, packed as an lParam point.
LPARAM location(const zel::platform::View* view, const Event& event) {
    // For example, (10.4, 20.6) in view coordinates packs as x 10 and y 21, that is 0x0015000A.
    const zel::platform::Point p =
        ZelViewService()->convertFromWindow(view, event.locationInWindow);
    return ZelPackPoint(p.x, p.y);
}

int virtualKey(std::uint16_t keyCode) {
    using namespace zel::platform;
    // 0 means the key has no virtual key, and keyDown then passes the event on without a message.
    switch (keyCode) {
    case kKeyReturn:
        return VK_RETURN;
    case kKeyTab:
        return VK_TAB;
    case kKeySpace:
        return VK_SPACE;
    case kKeyBackspace:
        return VK_BACK;
    case kKeyEscape:
        return VK_ESCAPE;
    case kKeyHome:
        return VK_HOME;
    case kKeyPageUp:
        return VK_PRIOR;
    case kKeyForwardDelete:
        return VK_DELETE;
    case kKeyEnd:
        return VK_END;
    case kKeyPageDown:
        return VK_NEXT;
    case kKeyLeft:
        return VK_LEFT;
    case kKeyRight:
        return VK_RIGHT;
    case kKeyDown:
        return VK_DOWN;
    case kKeyUp:
        return VK_UP;
    default:
        return 0;
    }
}

} // namespace

ZelTorVexAUNativeView::ZelTorVexAUNativeView(zel::platform::Rect frame)
    : view_(ZelViewService()->createView(frame, this)) {}

ZelTorVexAUNativeView::~ZelTorVexAUNativeView() {
    if (zel::platform::ViewService* service = ZelViewService()) {
        // Leaving the superview can call back into movedToWindow, so it happens while this object
        // still exists; DestroyWindow has cleared handle by then and no WM_CANCELMODE results.
        service->removeFromSuperview(view_);
        service->release(view_);
    }
}

bool ZelTorVexAUNativeView::acceptsFirstResponder() {
    return handle != nullptr;
}

bool ZelTorVexAUNativeView::becomeFirstResponder() {
    if (!handle)
        return true;
    ZelWindow* window = handle;
    ZelWindow* previous = focused;
    // Set before the messages, so GetFocus gives the new window while both are handled. A view
    // that resigned earlier has already cleared focused, and its window is not told twice.
    focused = window;
    if (previous && previous != window)
        send(previous, WM_KILLFOCUS, 0, 0);
    send(window, WM_SETFOCUS, 0, 0);
    return true;
}

bool ZelTorVexAUNativeView::resignFirstResponder() {
    if (!handle)
        return true;
    ZelWindow* window = handle;
    send(window, WM_KILLFOCUS, 0, 0);
    // The procedure may have moved the focus elsewhere while handling the message; only this
    // window's own claim is dropped. The pointer is just compared here, as the window may be gone.
    if (focused == window)
        focused = nullptr;
    return true;
}

// `context` is the service's current context for the duration of the draw.
void ZelTorVexAUNativeView::draw(zel::platform::Context* context) {
    if (!handle)
        return;
    ZelWindow* window = handle;
    window->dc.context = context;
    // The scale is the size of the matrix's horizontal factor, at least 1: -2 gives 2, while 0.5
    // and NaN give 1.
    const double scale = context ? std::fabs(zel::platform::getCTM(context).a) : 1.0;
    window->dc.scale = std::isnan(scale) ? 1.0 : std::max(scale, 1.0);
    send(window, WM_PAINT, 0, 0);
    // The context is valid only during this draw, so it must not stay behind in a window that
    // survived WM_PAINT.
    if (live(window))
        window->dc.context = nullptr;
}

void ZelTorVexAUNativeView::sendButton(std::uint32_t message, const Event& event) {
    modifiers = event.modifierFlags;
    send(handle, message, MK_LBUTTON | mouseFlags(event.modifierFlags), location(view_, event));
}

void ZelTorVexAUNativeView::mouseDown(const Event& event) {
    if (!handle)
        return;
    foreground = topmost(handle);
    // Every click from the second of a series on is sent as a double click in place of a button
    // down.
    sendButton(event.clickCount >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, event);
}

void ZelTorVexAUNativeView::mouseDragged(const Event& event) {
    // A capturing window gets the event with the point in its own view's coordinates, which may be
    // negative or beyond its size.
    ZelWindow* target = captured ? captured : handle;
    if (!live(target))
        return;
    modifiers = event.modifierFlags;
    send(target, WM_MOUSEMOVE, MK_LBUTTON | mouseFlags(event.modifierFlags),
         location(target->view->platformView(), event));
}

void ZelTorVexAUNativeView::mouseUp(const Event& event) {
    ZelWindow* target = captured ? captured : handle;
    if (!live(target))
        return;
    modifiers = event.modifierFlags;
    // MK_LBUTTON is absent because the button is already up.
    send(target, WM_LBUTTONUP, mouseFlags(event.modifierFlags),
         location(target->view->platformView(), event));
}

void ZelTorVexAUNativeView::scrollWheel(const Event& event) {
    if (!handle)
        return;
    // A precise unit counts 12 and a coarse one 120: 2.5 precise units make 30, one coarse unit
    // back makes -120. The clamp keeps the result within the 16 bits that carry it.
    const double scaled = event.scrollingDeltaY * (event.hasPreciseScrollingDeltas ? 12.0 : 120.0);
    const std::int64_t delta = std::clamp<std::int64_t>(roundHalfAway(scaled), -32768, 32767);
    modifiers = event.modifierFlags;
    // Going through 16 unsigned bits keeps a negative delta from filling the bits above 31: -120
    // becomes 0xFF88 and wParam 0xFF880000 before the flags.
    const WPARAM wParam = (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16) |
                          mouseFlags(event.modifierFlags);
    send(handle, WM_MOUSEWHEEL, wParam, location(view_, event));
}

void ZelTorVexAUNativeView::keyDown(const Event& event) {
    if (!handle)
        return;
    modifiers = event.modifierFlags;
    zel::platform::ViewService* service = ZelViewService();
    zel::platform::View* view = view_;
    const int key = virtualKey(event.keyCode);
    if (!key) {
        service->passKeyDown(view, event);
        return;
    }
    ZelWindow* window = handle;
    // Cleared for each key; the procedure sets it again through ZelUnhandledNativeKey during the
    // send below.
    unhandledNativeKey = false;
    send(window, WM_KEYDOWN, static_cast<WPARAM>(key), event.isARepeat ? kKeyRepeatFlag : 0);
    // A procedure that destroyed its window took this view with it: nothing to hand on from.
    if (unhandledNativeKey && live(window))
        service->passKeyDown(view, event);
}

void ZelTorVexAUNativeView::movedToWindow() {
    // No platform window now holds the view, so the window is told to abandon any drag or other
    // mode in progress.
    if (handle && !ZelViewService()->window(view_))
        send(handle, WM_CANCELMODE, 0, 0);
}

void ZelUnhandledNativeKey() {
    unhandledNativeKey = true;
}
