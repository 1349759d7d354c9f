/*
 * Creates, arranges and destroys windows and answers queries about them. A window joins the set of
 * live windows before its first message and leaves it just before deletion, so a stale handle is
 * recognised by looking it up, without reading its memory. Each send can run a procedure that
 * destroys windows, which is why creation checks the window again after each step and tree walks
 * go over copies of the child lists. Geometry is kept by the platform views, not in the window.
 */
#include "zel/native_bridge/Window.h"

#include "WindowRegistry.h"
#include "zel/native_bridge/NativeView.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/ViewService.h"

#include <algorithm>
#include <climits>

using namespace zel::native_bridge;
using zel::platform::Notification;
using zel::platform::ViewService;

namespace {

// Null once DestroyWindow has detached the view; the window itself must not be null.
zel::platform::View* platformView(const ZelWindow* window) {
    return window->view ? window->view->platformView() : nullptr;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t clampedInt(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Takes the token by reference to null it, so a second call does nothing.
void unregister(zel::platform::ObserverToken*& token) {
    if (!token)
        return;
    if (ViewService* service = ZelViewService())
        service->removeObserver(token);
    token = nullptr;
}

} // namespace

bool ZelIsWindow(const ZelWindow* window) {
    return live(window);
}

int RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass || !windowClass->lpszClassName)
        return 0;
    return classes.emplace(windowClass->lpszClassName, windowClass->lpfnWndProc).second ? 1 : 0;
}

int UnregisterClassW(const wchar_t* className, void*) {
    if (className)
        classes.erase(className);
    return 1;
}

ZelWindow* CreateWindowExW(unsigned, const wchar_t* className, const wchar_t*, unsigned, int x,
                           int y, int width, int height, ZelWindow* parent, void* menu, void*,
                           void* param) {
    if (!className)
        return nullptr;
    const auto entry = classes.find(className);
    if (entry == classes.end())
        return nullptr;
    ViewService* service = ZelViewService();
    if (!service || !service->isMainThread())
        return nullptr;

    auto* window = new ZelWindow();
    window->proc = entry->second;
    // The menu argument is a number in pointer form: 42 gives id 42, and low bits of 0xFFFFFFFF
    // give -1.
    window->id = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(menu) & 0xFFFFFFFFu);
    window->view = new ZelTorVexAUNativeView(
        zel::platform::Rect{{static_cast<double>(x), static_cast<double>(y)},
                            {static_cast<double>(width), static_cast<double>(height)}});
    // The view needs its window, and the window must be in the live set, before WM_CREATE can be
    // delivered.
    window->view->handle = window;
    windows.insert(window);

    // WM_CREATE goes out before the window is attached: GetAncestor called from it returns the
    // window itself. The record lives on this stack frame, so a procedure may keep lpCreateParams
    // but not the record's address.
    CREATESTRUCTW create{};
    create.lpCreateParams = param;
    send(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    if (!live(window))
        return nullptr; // destroyed itself while being created

    void* container = parent;
    // The parent argument may be a window or a platform view. The live lookup settles which;
    // anything not a live window is put to isView before being used as a view.
    if (live(parent)) {
        window->parent = parent;
        parent->children.push_back(window);
        container = platformView(parent);
    }
    if (!container || !service->isView(container)) {
        DestroyWindow(window);
        return nullptr;
    }
    service->addSubview(static_cast<zel::platform::View*>(container), platformView(window));
    if (!live(window))
        return nullptr; // destroyed by a message that joining the tree sent

    if (!window->parent) {
        const zel::platform::Window* platformWindow = service->window(platformView(window));
        // Only the window at the top of a tree observes, since cancelTree reaches its descendants.
        // The callback holds a bare pointer, so DestroyWindow removes both observers before
        // deleting the window.
        const auto cancel = [window] {
            cancelTree(window);
        };
        window->resignKeyObserver =
            service->addObserver(Notification::windowDidResignKey, platformWindow, cancel);
        window->resignActiveObserver =
            service->addObserver(Notification::applicationDidResignActive, nullptr, cancel);
    }
    return window;
}

int DestroyWindow(ZelWindow* window) {
    if (!live(window) || window->destroying)
        return 0;
    // Procedures run during the steps below; a DestroyWindow call from one of them on this window
    // now returns 0 and does not start over.
    window->destroying = true;
    ViewService* service = ZelViewService();

    // Observers and the timer hold the window pointer, so they stop before anything else.
    unregister(window->resignKeyObserver);
    unregister(window->resignActiveObserver);
    if (window->timer) {
        if (service)
            service->invalidate(window->timer);
        window->timer = nullptr;
    }
    if (captured == window) {
        // Cleared first, so the procedure sees the capture as already gone.
        captured = nullptr;
        send(window, WM_CAPTURECHANGED, 0, 0);
    }
    if (focused == window && live(window)) {
        // Makes the view resign, which sends WM_KILLFOCUS. This has to come while the view still
        // has its handle, and it puts the message ahead of WM_DESTROY.
        if (service)
            if (zel::platform::Window* w = service->window(platformView(window)))
                service->makeFirstResponder(w, nullptr);
        focused = nullptr;
    }
    send(window, WM_DESTROY, 0, 0);

    // Each child removes itself from window->children as it goes, so the loop needs a copy. A
    // parent gets WM_DESTROY before its children are destroyed and WM_NCDESTROY after.
    const std::vector<ZelWindow*> children = window->children;
    for (ZelWindow* child : children)
        DestroyWindow(child);
    send(window, WM_NCDESTROY, 0, 0);

    if (ZelTorVexAUNativeView* view = window->view) {
        // Both links are cut before the delete, because removing the view from its superview can
        // call back into it.
        view->handle = nullptr;
        window->view = nullptr;
        delete view; // out of its superview, then released
    }
    if (live(window->parent)) { // a parent destroyed meanwhile has let go of its children
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    if (foreground == window)
        foreground = nullptr;
    // Left until now because messages reach live windows only; from here on the handle is stale.
    windows.erase(window);
    delete window;
    return 1;
}

void cancelTree(ZelWindow* window) {
    if (!live(window))
        return;
    // Copied before the send, since the procedure may destroy children or this window. Each
    // recursive call checks its own child, so one destroyed meanwhile is skipped.
    const std::vector<ZelWindow*> children = window->children;
    send(window, WM_CANCELMODE, 0, 0);
    for (ZelWindow* child : children)
        cancelTree(child);
}

LONG_PTR GetWindowLongPtrW(ZelWindow* window, int) {
    return live(window) ? window->userData : 0;
}

LONG_PTR SetWindowLongPtrW(ZelWindow* window, int, LONG_PTR value) {
    if (!live(window))
        return 0;
    const LONG_PTR previous = window->userData;
    window->userData = value;
    return previous;
}

int GetClientRect(ZelWindow* window, RECT* rect) {
    if (!live(window) || !rect)
        return 0;
    zel::platform::Size size;
    if (ViewService* service = ZelViewService(); service && platformView(window))
        size = service->bounds(platformView(window)).size;
    *rect =
        RECT{0, 0, clampedInt(roundHalfAway(size.width)), clampedInt(roundHalfAway(size.height))};
    return 1;
}

int InvalidateRect(ZelWindow* window, const RECT*, int) {
    if (ViewService* service = ZelViewService(); service && live(window) && platformView(window))
        service->setNeedsDisplay(platformView(window));
    return 1;
}

int SetWindowPos(ZelWindow* window, ZelWindow*, int x, int y, int cx, int cy, unsigned) {
    ViewService* service = ZelViewService();
    if (!service || !live(window))
        return 0;
    service->setFrame(platformView(window),
                      zel::platform::Rect{{static_cast<double>(x), static_cast<double>(y)},
                                          {static_cast<double>(cx), static_cast<double>(cy)}});
    return 1;
}

int GetDlgCtrlID(ZelWindow* window) {
    // 0 is also the id of a window created with a null menu argument.
    return live(window) ? window->id : 0;
}

ZelWindow* GetAncestor(ZelWindow* window, int) {
    return live(window) ? topmost(window) : nullptr;
}

int SetWindowTextW(ZelWindow*, const wchar_t*) {
    return 1;
}

int ScreenToClient(ZelWindow*, POINT*) {
    return 1;
}

int MapWindowPoints(ZelWindow* from, ZelWindow* to, POINT* points, unsigned count) {
    ViewService* service = ZelViewService();
    // Null is a valid end of the mapping, but a stale window is not: the points then stay
    // unchanged.
    if (!service || !points || (from && !live(from)) || (to && !live(to)))
        return 0;
    const zel::platform::View* source = from ? platformView(from) : nullptr;
    const zel::platform::View* target = to ? platformView(to) : nullptr;
    for (unsigned i = 0; i < count; ++i) {
        const zel::platform::Point p = service->convertPoint(
            {static_cast<double>(points[i].x), static_cast<double>(points[i].y)}, source, target);
        // Each point is converted in place, for example (10.5, -0.5) to (11, -1).
        points[i] = POINT{clampedInt(roundHalfAway(p.x)), clampedInt(roundHalfAway(p.y))};
    }
    return 0;
}
