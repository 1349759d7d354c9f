#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

// What the Windows tests do with the thread's windows: pump their messages and read what the
// screen shows of them.
namespace zel::platform::test {

// Handles the thread's messages until `done` or `seconds` have passed; returns `done()`.
bool runUntil(const std::function<bool()>& done, double seconds = 5);
// Handles the thread's messages for `seconds`.
void pump(double seconds);

// 0xRRGGBB rows of a part of the window as the screen shows it, through the window's DC: child
// windows included, which PrintWindow leaves out under Wine. Empty when it cannot be read.
std::vector<std::uint32_t> windowPixels(HWND window, int x, int y, int width, int height);
// One pixel of it; 0xFFFFFFFF when it cannot be read.
std::uint32_t windowPixel(HWND window, int x, int y);

// The descendants of `window`.
int childWindowCount(HWND window);

} // namespace zel::platform::test
