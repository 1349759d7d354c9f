#pragma once

#include "PopupMenuPanel.h"
#include "Win32BackBuffer.h"

#include <windows.h>

#include <memory>
#include <vector>

namespace zel::platform {

// A popup menu on screen: a topmost popup window of the module's class that never takes the
// activation, with its top-left corner at a point of the screen (moved to stay on its
// monitor), showing a PopupMenuPanel through a back buffer. Its window's messages go to
// `owner`'s window procedure (the view service), which hands them here.
class Win32PopupMenu {
public:
    Win32PopupMenu(std::vector<MenuItemRecord> items, POINT at, void* owner);
    ~Win32PopupMenu();
    Win32PopupMenu(const Win32PopupMenu&) = delete;
    Win32PopupMenu& operator=(const Win32PopupMenu&) = delete;

    // Null when the window could not be made.
    HWND window() const { return window_; }
    PopupMenuPanel& panel() { return *panel_; }

    // Draws the menu if something changed since the last paint.
    void paint();
    // The window's WM_PAINT.
    void exposed();

private:
    HWND window_ = nullptr;
    std::unique_ptr<PopupMenuPanel> panel_;
    std::unique_ptr<Win32BackBuffer> buffer_;
};

} // namespace zel::platform
