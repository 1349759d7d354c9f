#include "X11SizeHints.h"

namespace zel::platform {

void publishFixedSize(xcb_connection_t* connection, xcb_window_t window, std::uint32_t width,
                      std::uint32_t height) {
    // WM_SIZE_HINTS: flags, four obsolete fields, min, max, increments, aspects, base, gravity.
    constexpr std::uint32_t kMinSize = 1u << 4, kMaxSize = 1u << 5, kBaseSize = 1u << 8;
    std::uint32_t hints[18] = {kMinSize | kMaxSize | kBaseSize};
    hints[5] = hints[7] = hints[15] = width;
    hints[6] = hints[8] = hints[16] = height;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
}

} // namespace zel::platform
