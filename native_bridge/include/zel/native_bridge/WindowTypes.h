#pragma once

#include <cstdint>

// The scalar types, records and constants of the Win32-style interface, in Win32 layouts.
// Wide strings are wchar_t: 32 bits here, so every wide string of the layer is UTF-32.

using LRESULT = std::int64_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LONG_PTR = std::intptr_t;

struct ZelWindow;

// The layer never looks at what a procedure returns.
using WNDPROC = LRESULT (*)(ZelWindow* window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// The layer's own message numbers, not Win32's: procedures compare against these only.
inline constexpr std::uint32_t WM_CREATE = 1;
inline constexpr std::uint32_t WM_NCDESTROY = 2;
inline constexpr std::uint32_t WM_DESTROY = 3;
inline constexpr std::uint32_t WM_PAINT = 4;
inline constexpr std::uint32_t WM_PRINTCLIENT = 6; // understood by procedures, never sent
inline constexpr std::uint32_t WM_TIMER = 7;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 8;
inline constexpr std::uint32_t WM_LBUTTONUP = 9;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 10;
inline constexpr std::uint32_t WM_MOUSEMOVE = 11;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 12;
inline constexpr std::uint32_t WM_CANCELMODE = 15;
inline constexpr std::uint32_t WM_CAPTURECHANGED = 16;
inline constexpr std::uint32_t WM_KILLFOCUS = 17;
inline constexpr std::uint32_t WM_SETFOCUS = 18;
inline constexpr std::uint32_t WM_KEYDOWN = 19;
inline constexpr std::uint32_t WM_ERASEBKGND = 20; // understood by procedures, never sent
inline constexpr std::uint32_t WM_SETCURSOR = 32;  // understood by procedures, never sent

// Mouse flags in wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008; // Control or Option

// Virtual keys: the fourteen that WM_KEYDOWN carries, and the two GetKeyState reads.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_DELETE = 0x2E;

// lParam of a WM_KEYDOWN that the key's automatic repeat sent.
inline constexpr LPARAM kKeyRepeatFlag = 0x40000000;

inline constexpr int GWLP_USERDATA = 1;

struct WNDCLASSW {
    std::uint32_t style; // ignored
    WNDPROC lpfnWndProc;
    int cbClsExtra;              // ignored
    int cbWndExtra;              // ignored
    void* hInstance;             // ignored
    void* hIcon;                 // ignored
    void* hCursor;               // ignored
    void* hbrBackground;         // ignored
    const wchar_t* lpszMenuName; // ignored
    const wchar_t* lpszClassName;
};

// Of the creation record only lpCreateParams is filled.
struct CREATESTRUCTW {
    void* lpCreateParams;
    void* hInstance;
    void* hMenu;
    ZelWindow* hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    std::int32_t style;
    const wchar_t* lpszName;
    const wchar_t* lpszClass;
    std::uint32_t dwExStyle;
};

struct RECT {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct POINT {
    std::int32_t x;
    std::int32_t y;
};

struct ZelDC;

// Not written by BeginPaint.
struct PAINTSTRUCT {
    ZelDC* hdc;
    int fErase;
    RECT rcPaint;
    int fRestore;
    int fIncUpdate;
    std::uint8_t rgbReserved[32];
};

// Only biWidth and biHeight are read.
struct BITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};

struct RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// A point in lParam: x in bits 0-15, y in bits 16-31, each rounded half away from zero and
// kept as 16-bit two's complement; bits 32-63 zero.
LPARAM ZelPackPoint(double x, double y);
inline std::int16_t GET_X_LPARAM(LPARAM l) {
    return static_cast<std::int16_t>(l & 0xFFFF);
}
inline std::int16_t GET_Y_LPARAM(LPARAM l) {
    return static_cast<std::int16_t>((l >> 16) & 0xFFFF);
}
inline std::int16_t GET_WHEEL_DELTA_WPARAM(WPARAM w) {
    return static_cast<std::int16_t>((w >> 16) & 0xFFFF);
}
