/*
 * Pumps the calling thread's message queue until a condition holds or time runs out, and copies
 * what a window's DC shows into plain 0xRRGGBB values. There is one message loop: waiting a fixed
 * time is waiting for a condition that stays false. A single pixel is likewise read as a block of
 * one by one.
 */
#include "Win32TestWindows.h"

#include <chrono>
#include <cstddef>

namespace zel::platform::test {

namespace {

BOOL CALLBACK countOne(HWND, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

} // namespace

bool runUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Asked after the queue is drained and before the clock, so even zero seconds handles what
        // is waiting and asks once.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Wakes on a message or after 2 ms, so a condition that changes without a message is still
        // noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
}

void pump(double seconds) {
    runUntil([] { return false; }, seconds);
}

std::vector<std::uint32_t> windowPixels(HWND window, int x, int y, int width, int height) {
    std::vector<std::uint32_t> rows;
    HDC dc = GetDC(window);
    if (!dc)
        return rows;
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY)) {
            // GDI may batch the copy; the flush finishes it before the bits are read directly.
            GdiFlush();
            const auto* p = static_cast<const std::uint32_t*>(bits);
            rows.reserve(std::size_t(width) * std::size_t(height));
            for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i)
                rows.push_back(p[i] & 0xFFFFFF);
        }
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(window, dc);
    return rows;
}

std::uint32_t windowPixel(HWND window, int x, int y) {
    const std::vector<std::uint32_t> one = windowPixels(window, x, y, 1, 1);
    // No real pixel can equal this value, since windowPixels masks the top byte to zero.
    return one.empty() ? 0xFFFFFFFFu : one[0];
}

int childWindowCount(HWND window) {
    int count = 0;
    EnumChildWindows(window, countOne, reinterpret_cast<LPARAM>(&count));
    return count;
}

} // namespace zel::platform::test
