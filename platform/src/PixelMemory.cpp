/*
 * Hands out pixel buffers and wraps them in cairo surfaces that give the memory back when
 * destroyed. Each buffer has a header in front holding its usable size, and that size decides on
 * release which way the block goes: small ones to the aligned allocator, large ones to the
 * KeptStore. A large request tries the store first and maps new pages only when it has no block.
 * Surfaces reach their memory's owner through cairo user data, so its destructor ends the
 * ownership.
 */
#include "PixelMemory.h"

#include "KeptStore.h"
#include "SystemMemory.h"

#include <cstdint>
#include <cstring>

namespace zel::platform {

namespace {

// Below this, the C allocator keeps blocks in its heap anyway.
constexpr std::size_t kPooledFrom = 256 * 1024;
// Before each block: its usable size, keeping the pixels 64-byte aligned.
constexpr std::size_t kHeader = 64;

std::size_t& sizeOf(unsigned char* header) {
    return *reinterpret_cast<std::size_t*>(header);
}

// Large blocks are mapped for themselves: unmapped, their pages are the system's again at once,
// where the C allocator might keep them in a heap for the rest of the process.
std::size_t mappedBytes(std::size_t bytes) {
    return kHeader + bytes;
}

// The mapped length is rebuilt from the header, so the stored size must stay the one the pages
// were mapped with.
void unmap(unsigned char* header) {
    unmapPages(header, mappedBytes(sizeOf(header)));
}

} // namespace

unsigned char* acquirePixelMemory(std::size_t bytes, bool zeroed) {
    // The upper limit keeps the header and rounding sums below from overflowing.
    if (bytes == 0 || bytes > SIZE_MAX / 2)
        return nullptr;
    if (bytes < kPooledFrom) {
        // Rounded up to whole 64-byte units for the aligned allocation: 100 bytes need 64 + 100,
        // which becomes 192.
        const std::size_t total = (kHeader + bytes + 63) / 64 * 64;
        auto* header = static_cast<unsigned char*>(allocateAligned(64, total));
        if (!header)
            return nullptr;
        sizeOf(header) = bytes;
        if (zeroed)
            std::memset(header + kHeader, 0, bytes);
        return header + kHeader;
    }
    // A kept block still holds old pixels, so unlike fresh pages it must be cleared when zeroed
    // memory is asked for.
    if (unsigned char* block = KeptStore::instance().takeBlock(mappedBytes(bytes))) {
        if (zeroed)
            std::memset(block + kHeader, 0, bytes);
        return block + kHeader; // keeps its own size: it may be the larger
    }
    void* mapped = mapPages(mappedBytes(bytes));
    if (!mapped)
        return nullptr;
    auto* header = static_cast<unsigned char*>(mapped);
    sizeOf(header) = bytes; // fresh pages are zeroed already
    return header + kHeader;
}

void releasePixelMemory(unsigned char* block) {
    if (!block)
        return;
    unsigned char* header = block - kHeader;
    // Tested against the same limit as when acquired, so a block returns to the allocator it came
    // from.
    const std::size_t size = sizeOf(header);
    if (size < kPooledFrom)
        freeAligned(header);
    else
        KeptStore::instance().giveBlock(header, mappedBytes(size), unmap);
}
void clearPixelSurface(cairo_surface_t* surface) {
    // Cairo needs a flush before its pixels are written directly, and the dirty mark afterwards to
    // drop what it has cached.
    cairo_surface_flush(surface);
    if (unsigned char* data = cairo_image_surface_get_data(surface))
        std::memset(data, 0,
                    std::size_t(cairo_image_surface_get_stride(surface)) *
                        cairo_image_surface_get_height(surface));
    cairo_surface_mark_dirty(surface);
}

cairo_surface_t* createPixelSurface(cairo_format_t format, int width, int height, bool zeroed) {
    const int stride = cairo_format_stride_for_width(format, width);
    if (stride <= 0 || height <= 0)
        return cairo_image_surface_create(format, width, height); // the error surface
    unsigned char* pixels = acquirePixelMemory(
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), zeroed);
    if (!pixels)
        return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
    // This surface only borrows the pixels; until the user data is attached, each failure has to
    // release them by hand.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, format, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        releasePixelMemory(pixels);
        return surface;
    }
    // Cairo tells user data apart by the key's address, so it must be static; its content is
    // unused.
    static const cairo_user_data_key_t key{};
    if (cairo_surface_set_user_data(surface, &key, pixels, [](void* p) {
            releasePixelMemory(static_cast<unsigned char*>(p));
        }) != CAIRO_STATUS_SUCCESS) {
        // The destructor was not attached, so destroying the surface leaves the pixels alone. It
        // goes first because it still points at them.
        cairo_surface_destroy(surface);
        releasePixelMemory(pixels);
        return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
    }
    return surface;
}

cairo_surface_t* createSurfaceView(cairo_surface_t* image, std::shared_ptr<const void> owner) {
    cairo_surface_t* view = cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(image), cairo_image_surface_get_format(image),
        cairo_image_surface_get_width(image), cairo_image_surface_get_height(image),
        cairo_image_surface_get_stride(image));
    static const cairo_user_data_key_t key{};
    // User data holds a plain pointer, so the shared owner is put on the heap and deleted with the
    // view.
    auto* kept = new std::shared_ptr<const void>(std::move(owner));
    if (cairo_surface_status(view) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(view, &key, kept, [](void* p) {
            delete static_cast<std::shared_ptr<const void>*>(p);
        }) != CAIRO_STATUS_SUCCESS) {
        delete kept;
        cairo_surface_destroy(view);
        return nullptr;
    }
    // A surface made over existing data starts with no device offset, so it is copied across.
    double x = 0, y = 0;
    cairo_surface_get_device_offset(image, &x, &y);
    cairo_surface_set_device_offset(view, x, y);
    return view;
}

} // namespace zel::platform
