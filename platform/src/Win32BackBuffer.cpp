/*
 * Keeps two pixel stores of the same size: a Cairo image that receives the drawing, and a bitmap
 * in a memory DC that mirrors what was presented. A frame runs from beginFrame through the
 * caller's drawing to present, which updates the bitmap first and then blits from it to the
 * window. Because of that order, show can repaint from the bitmap alone, even while the next frame
 * is half drawn.
 */
#include "Win32BackBuffer.h"

#include "ChangedBands.h"
#include "PixelMemory.h"

#include <cstring>

namespace zel::platform {

std::unique_ptr<Win32BackBuffer> Win32BackBuffer::create(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down, as Cairo's rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    // No object owns the bitmap yet, so this failure path has to delete it itself.
    if (!dc) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return std::unique_ptr<Win32BackBuffer>(new Win32BackBuffer(width, height, dc, bitmap, bits));
}

Win32BackBuffer::Win32BackBuffer(int width, int height, HDC dc, HBITMAP bitmap, void* bits)
    : width_(width), height_(height), dc_(dc), bitmap_(bitmap),
      previousBitmap_(SelectObject(dc, bitmap)), shown_(static_cast<std::uint32_t*>(bits)),
      frame_(createPixelSurface(CAIRO_FORMAT_ARGB32, width, height, true)) {}

// The old bitmap goes back in first, since GDI does not delete a bitmap that is still selected
// into a DC.
Win32BackBuffer::~Win32BackBuffer() {
    SelectObject(dc_, previousBitmap_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

cairo_surface_t* Win32BackBuffer::beginFrame(bool cleared) {
    cleared_ = cleared;
    // A view that leaves pixels undrawn shows black there.
    if (cleared)
        clearPixelSurface(frame_.get());
    return frame_.get();
}

void Win32BackBuffer::present(HWND window, const RowBand* changed) {
    cairo_surface_t* frame = frame_.get();
    cairo_surface_flush(frame);
    const unsigned char* data = cairo_image_surface_get_data(frame);
    // Leaving early keeps whole_ as it was, so a first present that fails is still followed by a
    // full copy.
    if (cairo_surface_status(frame) != CAIRO_STATUS_SUCCESS || !data)
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    GdiFlush(); // no copy from the bitmap is pending while its bits are written
    if (whole_) {
        copyRect(dc, 0, width_, 0, height_);
        whole_ = false;
    } else {
        // The row hint holds only for a frame that kept its old pixels; clearing may change any
        // row, so then all are compared.
        forEachChangedBand(data, cairo_image_surface_get_stride(frame), shown_, width_, height_,
                           cleared_ ? nullptr : changed,
                           [&](int x0, int x1, int y0, int y1) { copyRect(dc, x0, x1, y0, y1); });
    }
    ReleaseDC(window, dc);
}

void Win32BackBuffer::copyRect(HDC window, int x0, int x1, int y0, int y1) {
    const unsigned char* data = cairo_image_surface_get_data(frame_.get());
    const std::size_t stride = cairo_image_surface_get_stride(frame_.get());
    const std::size_t bytes = std::size_t(x1 - x0) * sizeof(std::uint32_t);
    // Rows y1 and columns x1 are excluded. Bitmap rows are packed at width_ words, while Cairo's
    // follow its stride: with width 100, x0 10 and y 2, the copy goes from byte 2 * stride + 40 to
    // word 210.
    for (int y = y0; y < y1; ++y)
        std::memcpy(shown_ + std::size_t(y) * width_ + x0,
                    data + stride * std::size_t(y) + std::size_t(x0) * 4, bytes);
    BitBlt(window, x0, y0, x1 - x0, y1 - y0, dc_, x0, y0, SRCCOPY);
}

void Win32BackBuffer::show(HDC dc, const RECT& area) const {
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, dc_, area.left,
           area.top, SRCCOPY);
}

} // namespace zel::platform
