#include "Win32Backend.h"
#include "Win32PopupMenu.h"
#include "Win32WindowClass.h"

#include <algorithm>
#include <cmath>

namespace zel::platform {

namespace {

// The look at the hosts' windows: shown, hidden, resized, destroyed. Windows sends a child
// nothing when an ancestor is hidden or shown.
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchMs = 50;

constexpr DWORD kViewStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

int extent(double v) {
    return static_cast<int>(std::clamp(std::lround(v), 1L, 32767L));
}

int position(double v) {
    return static_cast<int>(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace

std::unique_ptr<Win32ViewService> Win32ViewService::create() {
    auto backend = std::make_unique<Win32Backend>();
    if (!backend->open())
        return nullptr;
    return backend;
}

bool Win32Backend::open() {
    classHeld_ = Win32WindowClass::acquire(&Win32Backend::windowProcedure);
    if (!classHeld_)
        return false;
    serviceWindow_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, Win32WindowClass::name(),
                                     L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1, 1, nullptr, nullptr,
                                     Win32WindowClass::instance(), this);
    return serviceWindow_ != nullptr;
}

Win32Backend::~Win32Backend() {
    for (auto& [view, hwnd] : hwnds_)
        if (!view->isHost)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    for (auto& [view, hwnd] : hwnds_)
        if (!view->isHost && IsWindow(hwnd))
            DestroyWindow(hwnd);
    backBuffers_.clear();
    if (serviceWindow_) {
        SetWindowLongPtrW(serviceWindow_, GWLP_USERDATA, 0);
        DestroyWindow(serviceWindow_); // its timers go with it
    }
    if (classHeld_)
        Win32WindowClass::release();
}

LRESULT CALLBACK Win32Backend::windowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!backend)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return backend->message(hwnd, message, wParam, lParam);
}

LRESULT Win32Backend::message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == serviceWindow_)
        return serviceMessage(hwnd, message, wParam, lParam);
    if (menu_ && hwnd == menu_->window())
        return menuMessage(hwnd, message, wParam, lParam);
    if (View* view = viewFor(hwnd))
        return viewMessage(view, hwnd, message, wParam, lParam);
    if (message == WM_ERASEBKGND)
        return 1; // a menu or a view on its way out: nothing to erase
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT Win32Backend::serviceMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (wParam == kWatchTimer)
            watchHosts();
        else
            tick(wParam);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

View* Win32Backend::createView(Rect frame, ViewDelegate* delegate) {
    collectGarbage();
    View* view = ViewTree::createView(frame, delegate);
    makeWindow(view, serviceWindow_);
    return view;
}

HWND Win32Backend::makeWindow(View* view, HWND parent) {
    const Rect& f = view->frame;
    HWND hwnd = CreateWindowExW(0, Win32WindowClass::name(), L"", kViewStyle, position(f.origin.x),
                                position(f.origin.y), extent(f.size.width), extent(f.size.height),
                                parent, nullptr, Win32WindowClass::instance(), this);
    if (hwnd) {
        hwnds_[view] = hwnd;
        viewsByWindow_[hwnd] = view;
    }
    return hwnd;
}

// Someone else destroyed the window (with the host's): the view goes on without one until it
// is attached again.
void Win32Backend::windowDestroyed(View* view, HWND hwnd) {
    if (view == dragging_)
        dragging_ = nullptr;
    backBuffers_.erase(view);
    hwnds_.erase(view);
    viewsByWindow_.erase(hwnd);
}

View* Win32Backend::createHostView(void* handle) {
    collectGarbage();
    HWND hwnd = static_cast<HWND>(handle);
    RECT client{};
    if (!hwnd || !IsWindow(hwnd) || !GetClientRect(hwnd, &client))
        return nullptr;
    const Rect frame{{0, 0},
                     {static_cast<double>(client.right), static_cast<double>(client.bottom)}};
    View* host = makeHostView(frame, windowFor(GetAncestor(hwnd, GA_ROOT)));
    hwnds_[host] = hwnd;
    hosts_[hwnd] = host;
    hostVisible_[host] = IsWindowVisible(hwnd) != FALSE;
    updateWatch();
    return host;
}

void Win32Backend::release(View* view) {
    ViewTree::release(view);
    collectGarbage();
}

void* Win32Backend::windowHandle(const View* view) const {
    return live(view) ? hwndOf(view) : nullptr;
}

HWND Win32Backend::hwndOf(const View* view) const {
    auto it = hwnds_.find(view);
    return it == hwnds_.end() ? nullptr : it->second;
}

View* Win32Backend::viewFor(HWND hwnd) const {
    auto it = viewsByWindow_.find(hwnd);
    return it != viewsByWindow_.end() && live(it->second) ? it->second : nullptr;
}

// One record per top-level window, for as long as the service lives.
Window* Win32Backend::windowFor(HWND topLevel) {
    Window*& window = topLevels_[topLevel];
    if (!window)
        window = createWindow();
    return window;
}

void Win32Backend::place(View* view, bool front) {
    HWND hwnd = hwndOf(view);
    if (!hwnd)
        return;
    UINT flags = SWP_NOACTIVATE;
    if (!front)
        flags |= SWP_NOZORDER;
    SetWindowPos(hwnd, HWND_TOP, position(view->frame.origin.x), position(view->frame.origin.y),
                 extent(view->frame.size.width), extent(view->frame.size.height), flags);
}

void Win32Backend::viewAttached(View* view) {
    HWND parent = hwndOf(view->superview);
    if (!parent)
        return;
    HWND hwnd = hwndOf(view);
    if (!hwnd) {
        // Made again, with its subviews' windows, after someone else destroyed them.
        hwnd = makeWindow(view, parent);
        if (!hwnd)
            return;
        for (View* child : view->subviews)
            if (!hwndOf(child))
                viewAttached(child);
    }
    SetParent(hwnd, parent);
    place(view, true); // later subviews in front of earlier ones
    ShowWindow(hwnd, SW_SHOWNA);
    view->needsDisplay = true;
    InvalidateRect(hwnd, nullptr, FALSE); // drawn at its WM_PAINT, or earlier
}

// Hidden, and kept in the service's window as X11 keeps it under the root.
void Win32Backend::viewDetached(View* view) {
    HWND hwnd = hwndOf(view);
    if (!hwnd)
        return;
    if (view == dragging_)
        dragging_ = nullptr;
    ShowWindow(hwnd, SW_HIDE);
    SetParent(hwnd, serviceWindow_);
}

// Its subviews' windows were taken out of its window before (viewDetached): they stay.
void Win32Backend::viewReleasing(View* view) {
    if (view == dragging_)
        dragging_ = nullptr;
    backBuffers_.erase(view);
    HWND hwnd = hwndOf(view);
    hwnds_.erase(view);
    if (view->isHost) {
        hosts_.erase(hwnd);
        hostVisible_.erase(view);
        updateWatch();
        return; // the host's window is not ours to destroy
    }
    if (!hwnd)
        return;
    viewsByWindow_.erase(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
}

void Win32Backend::frameChanged(View* view) {
    if (view->isHost)
        return;
    place(view, false);
    view->needsDisplay = true;
    if (HWND hwnd = hwndOf(view))
        InvalidateRect(hwnd, nullptr, FALSE);
}

// What waited for the end of every callout: the views asked for meanwhile are drawn, then
// the invalidated timers go.
void Win32Backend::calloutsEnded() {
    if (displayPending_)
        paintDirty();
    dropDeadTimers();
}

void Win32Backend::updateWatch() {
    const bool wanted = !hosts_.empty() && serviceWindow_;
    if (wanted == watching_)
        return;
    if (wanted)
        SetTimer(serviceWindow_, kWatchTimer, kWatchMs, nullptr);
    else
        KillTimer(serviceWindow_, kWatchTimer);
    watching_ = wanted;
}

void Win32Backend::watchHosts() {
    CalloutScope scope(*this);
    std::vector<View*> hosts;
    for (auto& [hwnd, host] : hosts_)
        hosts.push_back(host);
    for (View* host : hosts) {
        if (!live(host))
            continue;
        HWND hwnd = hwndOf(host);
        const bool visible = IsWindow(hwnd) && IsWindowVisible(hwnd);
        RECT client{};
        if (visible && GetClientRect(hwnd, &client))
            host->frame.size =
                Size{static_cast<double>(client.right), static_cast<double>(client.bottom)};
        bool& was = hostVisible_[host];
        if (visible == was)
            continue;
        was = visible;
        if (visible)
            hostShown(host);
        else
            hostLeft(host);
    }
}

void Win32Backend::hostLeft(View* host) {
    leaveWindow(host);
}

// Shown again, perhaps in another top-level window: the views are back in that window, and
// drawn again (nothing was drawn while it was hidden).
void Win32Backend::hostShown(View* host) {
    const bool rejoined = !host->hostWindow;
    if (rejoined)
        host->hostWindow = windowFor(GetAncestor(hwndOf(host), GA_ROOT));
    std::vector<View*> tree{host};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        tree[i]->needsDisplay = true;
        tree.insert(tree.end(), tree[i]->subviews.begin(), tree[i]->subviews.end());
    }
    displayPending_ = true;
    if (rejoined)
        notifyMoved(host);
}

} // namespace zel::platform
