#pragma once

#include <cairo.h>
#include <cstddef>

namespace zel::platform {

// An image surface's pixels as they lie in device space, for the shortcuts that write them
// themselves.
struct ImagePlane {
    unsigned char* data = nullptr;
    std::size_t stride = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // the device pixels it holds
};

// Flushed and ready to be written (mark what is written dirty after); false for a surface that
// is not an image at whole-pixel offsets and unit scale.
bool imagePlaneOf(cairo_surface_t* surface, ImagePlane& plane);

// Whether an image surface holds 32-bit pixels (with or without alpha).
bool plain32(cairo_surface_t* surface);

} // namespace zel::platform
