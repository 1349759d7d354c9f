#include "Win32Backend.h"

#include <cstdlib>

namespace zel::platform {

namespace {

// Key codes of the replaced platform for the keys the window layer translates, from Windows'
// virtual keys; kKeyOther for the rest.
std::uint16_t keyCodeForVirtualKey(WPARAM key) {
    switch (key) {
    case VK_RETURN:
        return kKeyReturn;
    case VK_TAB:
        return kKeyTab;
    case VK_SPACE:
        return kKeySpace;
    case VK_BACK:
        return kKeyBackspace;
    case VK_ESCAPE:
        return kKeyEscape;
    case VK_HOME:
        return kKeyHome;
    case VK_PRIOR:
        return kKeyPageUp;
    case VK_DELETE:
        return kKeyForwardDelete;
    case VK_END:
        return kKeyEnd;
    case VK_NEXT:
        return kKeyPageDown;
    case VK_LEFT:
        return kKeyLeft;
    case VK_RIGHT:
        return kKeyRight;
    case VK_DOWN:
        return kKeyDown;
    case VK_UP:
        return kKeyUp;
    default:
        return kKeyOther;
    }
}

bool held(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// The keyboard's modifiers; a mouse message's own Shift and Control (`mouse`) where it has them.
std::uint64_t modifierFlags(const WPARAM* mouse) {
    std::uint64_t flags = 0;
    if (mouse ? (*mouse & MK_SHIFT) != 0 : held(VK_SHIFT))
        flags |= kShiftKeyMask;
    if (mouse ? (*mouse & MK_CONTROL) != 0 : held(VK_CONTROL))
        flags |= kControlKeyMask;
    if (held(VK_MENU))
        flags |= kAlternateKeyMask;
    if (held(VK_LWIN) || held(VK_RWIN))
        flags |= kCommandKeyMask;
    return flags;
}

int xOf(LPARAM lParam) {
    return static_cast<short>(LOWORD(lParam));
}

int yOf(LPARAM lParam) {
    return static_cast<short>(HIWORD(lParam));
}

// What a key message carries, to send the same one on: the message, its virtual key and the
// bits of lParam (repeat count, scan code, flags).
constexpr std::uint64_t kSystemKey = 1u << 16;

} // namespace

LRESULT Win32Backend::viewMessage(View* view, HWND hwnd, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
    CalloutScope scope(*this);
    switch (message) {
    case WM_PAINT:
        exposed(view, hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the back buffer covers the window
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        buttonDown(view, hwnd, message == WM_LBUTTONDBLCLK, lParam, wParam);
        return 0;
    case WM_LBUTTONUP:
        buttonUp(view, lParam, wParam);
        return 0;
    case WM_MOUSEMOVE:
        pointerMoved(view, lParam, wParam);
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd)
            captureLost(view);
        return 0;
    case WM_MOUSEWHEEL:
        if (wheel(view, hwnd, wParam, lParam))
            return 0;
        break; // on to the parent, as DefWindowProc does
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS; // in a host's dialog too, the keys come here first
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        keyDown(view, message, wParam, lParam);
        return 0;
    case WM_SETFOCUS:
        focusIn(view);
        return 0;
    case WM_KILLFOCUS:
        focusOut(view, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_DESTROY:
        windowDestroyed(view, hwnd);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

Event Win32Backend::pointerEvent(EventType type, View* view, int x, int y, WPARAM wParam) const {
    Event e;
    e.type = type;
    e.modifierFlags = modifierFlags(&wParam);
    const Point o = offsetInRoot(view);
    e.locationInWindow = Point{o.x + x, o.y + y};
    return e;
}

// The window holds the pointer until the button is up, so the drag reaches it wherever the
// pointer goes. Clicks count up while presses of the same view come within the system's
// double-click time and distance; a double click the system saw counts at least two.
void Win32Backend::buttonDown(View* v, HWND hwnd, bool doubleClick, LPARAM lParam, WPARAM wParam) {
    SetCapture(hwnd);
    dragging_ = v;
    Event down = pointerEvent(EventType::mouseDown, v, xOf(lParam), yOf(lParam), wParam);
    const DWORD time = static_cast<DWORD>(GetMessageTime());
    const double dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2.0;
    const double dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2.0;
    const bool again = v == pressed_ && time - pressTime_ <= GetDoubleClickTime() &&
                       std::abs(down.locationInWindow.x - pressAt_.x) <= dx &&
                       std::abs(down.locationInWindow.y - pressAt_.y) <= dy;
    clicks_ = again ? clicks_ + 1 : doubleClick ? 2 : 1;
    pressed_ = v;
    pressTime_ = time;
    pressAt_ = down.locationInWindow;
    lastPointer_ = down.locationInWindow;
    down.clickCount = clicks_;
    if (v->delegate)
        v->delegate->mouseDown(down);
}

void Win32Backend::buttonUp(View* v, LPARAM lParam, WPARAM wParam) {
    const bool held = dragging_ == v;
    dragging_ = nullptr; // before the capture goes, which says so
    if (held && GetCapture() == hwndOf(v))
        ReleaseCapture();
    if (v->delegate)
        v->delegate->mouseUp(pointerEvent(EventType::mouseUp, v, xOf(lParam), yOf(lParam), wParam));
}

// Moves that go nowhere (Windows sends them after a press and when the capture ends) are
// not drags.
void Win32Backend::pointerMoved(View* v, LPARAM lParam, WPARAM wParam) {
    if (!(wParam & MK_LBUTTON) || dragging_ != v)
        return;
    Event drag = pointerEvent(EventType::mouseDragged, v, xOf(lParam), yOf(lParam), wParam);
    if (drag.locationInWindow.x == lastPointer_.x && drag.locationInWindow.y == lastPointer_.y)
        return;
    lastPointer_ = drag.locationInWindow;
    if (v->delegate)
        v->delegate->mouseDragged(drag);
}

// Another window took the pointer in the middle of a drag: the drag ends where it was.
void Win32Backend::captureLost(View* v) {
    if (dragging_ != v)
        return;
    dragging_ = nullptr;
    Event up;
    up.type = EventType::mouseUp;
    up.modifierFlags = modifierFlags(nullptr);
    up.locationInWindow = lastPointer_;
    if (v->delegate)
        v->delegate->mouseUp(up);
}

// To the view under the pointer, which Windows does not do: the wheel goes to the focus.
// False when the pointer is over none of ours.
bool Win32Backend::wheel(View* v, HWND hwnd, WPARAM wParam, LPARAM lParam) {
    POINT at{xOf(lParam), yOf(lParam)};
    View* target = viewFor(WindowFromPoint(at));
    if (!target) {
        RECT area{};
        GetWindowRect(hwnd, &area);
        if (!PtInRect(&area, at))
            return false;
        target = v;
    }
    ScreenToClient(hwndOf(target), &at);
    const WPARAM keys = GET_KEYSTATE_WPARAM(wParam);
    Event e = pointerEvent(EventType::scrollWheel, target, at.x, at.y, keys);
    e.scrollingDeltaY = static_cast<double>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
    e.hasPreciseScrollingDeltas = false;
    if (target->delegate)
        target->delegate->scrollWheel(e);
    return true;
}

void Win32Backend::keyDown(View* v, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Window* w = window(v); w && live(w->firstResponder))
        v = w->firstResponder;
    Event key;
    key.type = EventType::keyDown;
    key.modifierFlags = modifierFlags(nullptr);
    key.keyCode = keyCodeForVirtualKey(wParam);
    key.isARepeat = (lParam & (1 << 30)) != 0; // the key was down before
    key.platformEvent = (wParam & 0xFFFF) | (message == WM_SYSKEYDOWN ? kSystemKey : 0) |
                        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(lParam)) << 32);
    if (v->delegate)
        v->delegate->keyDown(key);
    else
        passKeyDown(v, key);
}

// The same key message, to the host's window (the parent of the tree's topmost view), as
// though the view had never had the focus.
void Win32Backend::passKeyDown(View* view, const Event& event) {
    if (!live(view) || !event.platformEvent)
        return;
    View* top = root(view);
    HWND host = top->isHost ? hwndOf(top) : nullptr;
    if (!host)
        return;
    const UINT message = (event.platformEvent & kSystemKey) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    PostMessageW(host, message, static_cast<WPARAM>(event.platformEvent & 0xFFFF),
                 static_cast<LPARAM>(static_cast<std::int32_t>(event.platformEvent >> 32)));
}

// A view given the focus by anyone becomes its window's first responder, as if
// makeFirstResponder had been called (without setting the focus again).
void Win32Backend::focusIn(View* v) {
    Window* w = window(v);
    if (!w || w->firstResponder == v || !acceptsFirstResponder(w, v))
        return;
    passFirstResponder(w, v);
}

void Win32Backend::focusOut(View* v, HWND next) {
    Window* w = window(v);
    if (w && w->firstResponder == v) {
        w->firstResponder = nullptr;
        if (v->delegate)
            v->delegate->resignFirstResponder();
    }
    // The focus left the host's top-level window: that window stopped being key.
    HWND top = GetAncestor(hwndOf(root(v)), GA_ROOT);
    if (w && (!next || GetAncestor(next, GA_ROOT) != top)) {
        post(Notification::windowDidResignKey, w);
        post(Notification::applicationDidResignActive, nullptr);
    }
}

// Resigning through the service gives the focus back to where it was before a view took it.
void Win32Backend::focusChanged(Window* window, View* view) {
    HWND focus = GetFocus();
    View* focused = viewFor(focus);
    if (view) {
        if (!focused)
            focusBefore_ = focus;
        if (HWND hwnd = hwndOf(view))
            SetFocus(hwnd);
    } else if (focused && ViewTree::window(focused) == window) {
        HWND back = focusBefore_ && IsWindow(focusBefore_) ? focusBefore_ : hwndOf(root(focused));
        focusBefore_ = nullptr;
        SetFocus(back);
    }
}

} // namespace zel::platform
