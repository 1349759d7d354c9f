/*
 * Keeps the timers, mouse capture, keyboard focus and modifier state of the windows. Capture,
 * focus, foreground and modifiers are shared with the native view, whose event handlers read and
 * update them. Changing capture or focus sends messages, so window procedures can run inside these
 * calls and change the same state again.
 */
#include "zel/native_bridge/Input.h"

#include "WindowRegistry.h"
#include "zel/native_bridge/NativeView.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/native_bridge/Window.h"
#include "zel/platform/Event.h"

using namespace zel::native_bridge;

unsigned SetTimer(ZelWindow* window, unsigned id, unsigned elapse, void*) {
    zel::platform::ViewService* service = ZelViewService();
    if (!service || !live(window))
        return 0;
    // A window has one timer, so a new one replaces the old whatever its id. The callback holds
    // the bare window pointer; DestroyWindow invalidates the timer before the window is deleted.
    if (window->timer)
        service->invalidate(window->timer);
    window->timer = service->scheduleRepeatingTimer(
        elapse / 1000.0, [window, id] { send(window, WM_TIMER, id, 0); });
    return id;
}

int KillTimer(ZelWindow* window, unsigned) {
    if (live(window) && window->timer) {
        if (zel::platform::ViewService* service = ZelViewService())
            service->invalidate(window->timer);
        window->timer = nullptr;
    }
    return 1;
}

ZelWindow* SetCapture(ZelWindow* window) {
    ZelWindow* previous = captured;
    if (previous && previous != window) {
        // Cleared before the message, so a procedure that calls GetCapture or ReleaseCapture while
        // handling it finds no capture and is not notified again.
        captured = nullptr;
        send(previous, WM_CAPTURECHANGED, 0, 0);
    }
    captured = window;
    return previous;
}

int ReleaseCapture() {
    ZelWindow* previous = captured;
    captured = nullptr;
    if (previous)
        send(previous, WM_CAPTURECHANGED, 0, 0);
    return 1;
}

ZelWindow* GetCapture() {
    return captured;
}

ZelWindow* SetFocus(ZelWindow* window) {
    ZelWindow* previous = focused;
    zel::platform::ViewService* service = ZelViewService();
    if (!service)
        return previous;
    if (window) {
        if (!live(window))
            return previous;
        zel::platform::View* view = window->view->platformView();
        // The focused window is not set here: becoming first responder makes the view record it
        // and send the focus messages. A view outside any platform window leaves the focus as it
        // was.
        if (zel::platform::Window* platformWindow = service->window(view))
            service->makeFirstResponder(platformWindow, view);
    } else if (focused) {
        ZelWindow* window = focused;
        // Taking first responder away lets the view send WM_KILLFOCUS. The assignment below also
        // covers a window whose view is in no platform window.
        if (live(window))
            if (zel::platform::Window* w = service->window(window->view->platformView()))
                service->makeFirstResponder(w, nullptr);
        focused = nullptr;
    }
    return previous;
}

ZelWindow* GetFocus() {
    return focused;
}

ZelWindow* GetForegroundWindow() {
    return foreground;
}

std::int16_t GetKeyState(int virtualKey) {
    // The high bit makes the result negative while the key is down. The state is the one recorded
    // from events by the views, not a fresh reading of the keyboard.
    constexpr std::int16_t down = static_cast<std::int16_t>(0x8000);
    switch (virtualKey) {
    case VK_SHIFT:
        return (modifiers & zel::platform::kShiftKeyMask) ? down : 0;
    case VK_CONTROL:
        return (modifiers & (zel::platform::kControlKeyMask | zel::platform::kAlternateKeyMask))
                   ? down
                   : 0;
    default:
        return 0;
    }
}
