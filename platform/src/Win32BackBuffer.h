#pragma once

#include "CairoHandle.h"
#include "ChangedRowCopy.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace zel::platform {

// One view's frames on their way to its window. Each paint is drawn whole into the frame;
// presenting it compares it with what the window was given last (a DIB section, 32-bit top-down,
// the same B, G, R, A words as Cairo's) and copies only the rectangles of the rows that changed,
// there and onto the window. WM_PAINT shows the DIB section as it is.
class Win32BackBuffer {
public:
    // Null when the system refuses the bitmap.
    static std::unique_ptr<Win32BackBuffer> create(int width, int height);
    ~Win32BackBuffer();
    Win32BackBuffer(const Win32BackBuffer&) = delete;
    Win32BackBuffer& operator=(const Win32BackBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // The frame to draw into: cleared to transparent black, or, not `cleared`, as last drawn.
    cairo_surface_t* beginFrame(bool cleared);
    // Puts what changed since the last present on `window`. With `changed`, the drawing is
    // known to have changed only those rows of a frame that was not cleared: the rest is not
    // compared.
    void present(HWND window, const RowBand* changed = nullptr);
    // Copies the part `area` of what was presented onto `dc` (the window's).
    void show(HDC dc, const RECT& area) const;

private:
    Win32BackBuffer(int width, int height, HDC dc, HBITMAP bitmap, void* bits);
    void copyRect(HDC window, int x0, int x1, int y0, int y1);

    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previousBitmap_;
    std::uint32_t* shown_;
    SurfaceHandle frame_;
    bool whole_ = true;
    bool cleared_ = true; // the frame being drawn started cleared
};

} // namespace zel::platform
