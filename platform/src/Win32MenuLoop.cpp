#include "Win32Backend.h"
#include "Win32PopupMenu.h"

#include <algorithm>
#include <cmath>

namespace zel::platform {

namespace {

PopupMenuPanel::Key keyOf(WPARAM key) {
    switch (key) {
    case VK_ESCAPE:
        return PopupMenuPanel::Key::escape;
    case VK_RETURN:
        return PopupMenuPanel::Key::enter;
    case VK_DOWN:
        return PopupMenuPanel::Key::down;
    case VK_UP:
        return PopupMenuPanel::Key::up;
    default:
        return PopupMenuPanel::Key::other;
    }
}

bool isMouseMessage(UINT message) {
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

bool isKeyMessage(UINT message) {
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

} // namespace

bool Win32Backend::popUpMenu(Menu* menu, Point location, View* view, std::int64_t* chosenTag) {
    HWND hwnd = live(view) ? hwndOf(view) : nullptr;
    if (!menu || menu->items.empty() || !hwnd || !window(view) || menu_)
        return false;
    POINT at{static_cast<LONG>(std::lround(location.x)),
             static_cast<LONG>(std::lround(location.y))};
    ClientToScreen(hwnd, &at);
    std::int64_t tag = 0;
    bool chosen = false;
    {
        // What the loop runs is a callout like any other, and it watches `view` across them.
        CalloutScope scope(*this);
        Win32PopupMenu popup(menu->items, at, this);
        if (!popup.window())
            return false;
        menu_ = &popup;
        trackMenu(popup, view);
        menu_ = nullptr;
        chosen = popup.panel().chosen(&tag);
    }
    if (chosen && chosenTag)
        *chosenTag = tag;
    return chosen;
}

// The menu's modal loop: the host's message loop waits meanwhile, so this one dispatches
// everything but the pointer and the keys, which are the menu's (the service's timers and
// painting included). The menu holds the pointer: a press anywhere comes to it.
void Win32Backend::trackMenu(Win32PopupMenu& popup, View* view) {
    PopupMenuPanel& panel = popup.panel();
    dragging_ = nullptr; // the press that opened the menu, if any, ends in the menu
    SetCapture(popup.window());
    while (!panel.isFinished()) {
        if (!live(view) || !window(view) || GetCapture() != popup.window()) {
            panel.dismiss(); // the view went, or another window took the pointer
            panel.buttonsUp();
            break;
        }
        paintDirty();
        popup.paint();
        MSG msg;
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam)); // the host's loop ends too
            panel.dismiss();
            panel.buttonsUp();
            break;
        }
        if (!menuTakes(popup, msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (GetCapture() == popup.window())
        ReleaseCapture();
}

bool Win32Backend::menuTakes(Win32PopupMenu& popup, const MSG& msg) {
    PopupMenuPanel& panel = popup.panel();
    if (isKeyMessage(msg.message)) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
            panel.keyPressed(keyOf(msg.wParam));
        return true;
    }
    if (!isMouseMessage(msg.message))
        return false;
    POINT at{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    if (msg.message == WM_MOUSEWHEEL || msg.message == WM_MOUSEHWHEEL)
        return true; // in screen coordinates, and nothing to the menu
    if (msg.hwnd != popup.window())
        MapWindowPoints(msg.hwnd, popup.window(), &at, 1);
    switch (msg.message) {
    case WM_MOUSEMOVE:
        panel.pointerMoved(at.x, at.y);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        panel.buttonPressed(at.x, at.y, false);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        panel.buttonReleased(at.x, at.y, false);
        break;
    default:
        break;
    }
    return true;
}

LRESULT Win32Backend::menuMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        menu_->exposed();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace zel::platform
