#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace zel::platform {

// Asks that a window keep its size: WM_NORMAL_HINTS with the size as minimum, maximum and base
// size. A window manager then offers no resizing, and an embedding toolkit centres the window in
// a larger slot instead of stretching it.
void publishFixedSize(xcb_connection_t* connection, xcb_window_t window, std::uint32_t width,
                      std::uint32_t height);

} // namespace zel::platform
