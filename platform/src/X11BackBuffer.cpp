#include "X11BackBuffer.h"

#include "ChangedBands.h"
#include "PixelMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zel::platform {

namespace {

constexpr std::uint8_t kDepth = 24;
constexpr std::size_t kPutImageHeader = 24;

} // namespace

X11BackBuffer::X11BackBuffer(X11Connection& x, int width, int height)
    : x_(x), width_(width), height_(height),
      frame_(createPixelSurface(CAIRO_FORMAT_ARGB32, width, height, true)) {
    const std::size_t bytes = std::size_t(width) * height * sizeof(std::uint32_t);
    if (x_.sharedMemory()) {
        segment_ = X11SharedSegment::attach(x_.get(), x_.root(), bytes);
        if (!segment_)
            x_.giveUpSharedMemory(); // not again for every view and size
    }
    if (segment_) {
        previous_ = reinterpret_cast<std::uint32_t*>(segment_->data());
    } else {
        heap_.resize(std::size_t(width) * height);
        previous_ = heap_.data();
        packed_.reserve(heap_.size());
    }
}

X11BackBuffer::~X11BackBuffer() {
    if (fencePending_)
        xcb_discard_reply(x_.get(), readFence_.sequence);
}

cairo_surface_t* X11BackBuffer::beginFrame(bool cleared) {
    cleared_ = cleared;
    // A view that leaves pixels undrawn shows black there.
    if (cleared)
        clearPixelSurface(frame_.get());
    return frame_.get();
}

// Only the bands of rows that changed are put. A frame drawn over the last one holds what was
// sent outside the rows its drawing changed.
void X11BackBuffer::send(xcb_window_t window, const RowBand* changed) {
    cairo_surface_t* frame = frame_.get();
    cairo_surface_flush(frame);
    const unsigned char* data = cairo_image_surface_get_data(frame);
    if (cairo_surface_status(frame) != CAIRO_STATUS_SUCCESS || !data)
        return;
    // The segment is written only once the server has read what was put from it before; the
    // reply to a request sent after those puts says so.
    awaitReads();
    putShared_ = false;
    if (whole_) {
        sendRect(window, 0, width_, 0, height_);
        whole_ = false;
    } else {
        forEachChangedBand(data, cairo_image_surface_get_stride(frame), previous_, width_, height_,
                           cleared_ ? nullptr : changed, [&](int x0, int x1, int y0, int y1) {
                               sendRect(window, x0, x1, y0, y1);
                           });
    }
    if (putShared_) {
        readFence_ = xcb_get_input_focus(x_.get());
        fencePending_ = true;
    }
}

void X11BackBuffer::sendRect(xcb_window_t window, int x0, int x1, int y0, int y1) {
    const unsigned char* data = cairo_image_surface_get_data(frame_.get());
    const std::size_t stride = cairo_image_surface_get_stride(frame_.get());
    const std::size_t bytes = std::size_t(x1 - x0) * sizeof(std::uint32_t);
    for (int y = y0; y < y1; ++y)
        std::memcpy(previousRow(y) + x0, data + stride * std::size_t(y) + std::size_t(x0) * 4,
                    bytes);
    if (!segment_) {
        putThroughSocket(window, x0, x1, y0, y1);
        return;
    }
    xcb_shm_put_image(x_.get(), window, x_.imageContext(), width_, height_, x0, y0, x1 - x0,
                      y1 - y0, x0, y0, kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_->id(), 0);
    putShared_ = true;
}

// In pieces the server takes in one request; a full-width piece straight from the previous
// frame, a narrower one packed first.
void X11BackBuffer::putThroughSocket(xcb_window_t window, int x0, int x1, int y0, int y1) {
    const int w = x1 - x0;
    const std::size_t rowBytes = std::size_t(w) * sizeof(std::uint32_t);
    const int rowsPerPut =
        std::max<int>(1, static_cast<int>((x_.maxRequestBytes() - kPutImageHeader) / rowBytes));
    for (int y = y0; y < y1; y += rowsPerPut) {
        const int rows = std::min(rowsPerPut, y1 - y);
        const std::uint32_t* pixels = previousRow(y);
        if (w != width_) {
            packed_.resize(std::size_t(w) * rows);
            for (int r = 0; r < rows; ++r)
                std::copy_n(previousRow(y + r) + x0, w, packed_.data() + std::size_t(r) * w);
            pixels = packed_.data();
        }
        xcb_put_image(x_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, x_.imageContext(), w, rows, x0,
                      y, 0, kDepth, static_cast<std::uint32_t>(rowBytes * rows),
                      reinterpret_cast<const std::uint8_t*>(pixels));
    }
}

void X11BackBuffer::awaitReads() {
    if (!fencePending_)
        return;
    std::free(xcb_get_input_focus_reply(x_.get(), readFence_, nullptr));
    fencePending_ = false;
}

} // namespace zel::platform
