/*
 * Holds the window state the layer shares and sends messages only to pointers still in the set, so
 * a stale one yields 0.
 */
#include "WindowRegistry.h"

#include "zel/native_bridge/Window.h"

#include <cmath>

namespace zel::native_bridge {

std::map<std::wstring, WNDPROC> classes;
std::set<ZelWindow*> windows;
ZelWindow* captured = nullptr;
ZelWindow* focused = nullptr;
ZelWindow* foreground = nullptr;
std::uint64_t modifiers = 0;
bool unhandledNativeKey = false;

// Looks up the pointer's value without following it, so it may be asked about a destroyed window.
bool live(const ZelWindow* window) {
    return window && windows.count(const_cast<ZelWindow*>(window)) != 0;
}

LRESULT send(ZelWindow* window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!live(window) || !window->proc)
        return 0;
    return window->proc(window, message, wParam, lParam);
}

ZelWindow* topmost(ZelWindow* window) {
    while (window->parent)
        window = window->parent;
    return window;
}

std::int64_t roundHalfAway(double value) {
    // Tested first: fmin drops a NaN and would return the limit.
    if (std::isnan(value))
        return 0;
    // Far beyond any coordinate; keeps the conversion defined.
    constexpr double limit = 4611686018427387904.0; // 2^62
    return static_cast<std::int64_t>(std::round(std::fmax(-limit, std::fmin(limit, value))));
}

} // namespace zel::native_bridge

LPARAM ZelPackPoint(double x, double y) {
    using zel::native_bridge::roundHalfAway;
    // Keeps the low 16 bits, so (-1, 2) packs to 0x2FFFF.
    const auto half = [](double v) {
        return static_cast<std::uint64_t>(roundHalfAway(v)) & 0xFFFF;
    };
    return static_cast<LPARAM>(half(x) | (half(y) << 16));
}
