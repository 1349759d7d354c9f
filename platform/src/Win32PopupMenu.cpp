/*
 * Shows a menu panel in a window of its own: the constructor places and creates it, paint()
 * presents changed frames from the modal loop, and exposed() answers WM_PAINT from the back buffer
 * without drawing the panel again. A non-null window_ implies a buffer, so window() must be
 * checked after construction.
 */
#include "Win32PopupMenu.h"
#include "Win32WindowClass.h"

#include <algorithm>

namespace zel::platform {

Win32PopupMenu::Win32PopupMenu(std::vector<MenuItemRecord> items, POINT at, void* owner) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& screen = monitor.rcMonitor;
    panel_ = std::make_unique<PopupMenuPanel>(std::move(items), screen.right - screen.left,
                                              screen.bottom - screen.top);
    const int width = panel_->width(), height = panel_->height();
    // Kept on the monitor: moved left and up as far as needed, never past its top-left.
    const int x = std::max<int>(screen.left, std::min<int>(at.x, screen.right - width));
    // On a monitor spanning 0 to 1080, a 300-high menu asked for at 900 lands at 780.
    const int y = std::max<int>(screen.top, std::min<int>(at.y, screen.bottom - height));
    buffer_ = Win32BackBuffer::create(width, height);
    if (!buffer_)
        return;
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                              Win32WindowClass::name(), L"", WS_POPUP, x, y, width, height, nullptr,
                              nullptr, Win32WindowClass::instance(), owner);
    if (window_)
        ShowWindow(window_, SW_SHOWNOACTIVATE);
}

Win32PopupMenu::~Win32PopupMenu() {
    if (window_) {
        // Cleared first, so that messages sent during destruction go to DefWindowProcW and not to
        // the owner.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void Win32PopupMenu::paint() {
    // The panel draws every pixel of its frame.
    if (window_ && panel_->paint(buffer_->beginFrame(false)))
        buffer_->present(window_);
}

void Win32PopupMenu::exposed() {
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(window_, &ps)) {
        buffer_->show(dc, ps.rcPaint);
        EndPaint(window_, &ps);
    }
}

} // namespace zel::platform
