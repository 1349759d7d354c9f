#pragma once

#include <cairo.h>

#include <cstddef>
#include <memory>

namespace zel::platform {

// Memory for pixels. Large blocks are kept as free blocks by the KeptStore when released, within
// its budget, instead of going back to the system: a panel repainted many times a second would
// otherwise have fresh pages faulted in for every buffer, which costs more than drawing into them.
unsigned char* acquirePixelMemory(std::size_t bytes, bool zeroed);
void releasePixelMemory(unsigned char* block);

// An image surface over such memory, which goes back when the surface is destroyed. `zeroed`
// false leaves the pixels undefined, for a surface that is written whole at once. The surface
// is in an error state when the memory cannot be had.
cairo_surface_t* createPixelSurface(cairo_format_t format, int width, int height, bool zeroed);

// Clears an image surface's pixels to transparent black, as a fresh one would be.
void clearPixelSurface(cairo_surface_t* surface);

// A new image surface over the pixels of `image`, at its device offset, that keeps `owner` (what
// holds `image`) alive. Kept pixels are handed out this way: cairo sets a source's filter and
// transform on the surface's own pixman image while compositing, so a surface itself is never
// shared between threads. `image` is flushed and never drawn on again: the view only reads it.
// Null when it cannot be made.
cairo_surface_t* createSurfaceView(cairo_surface_t* image, std::shared_ptr<const void> owner);

} // namespace zel::platform
