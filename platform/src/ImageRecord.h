#pragma once

#include "zel/platform/Image.h"

#include <cairo.h>

namespace zel::platform {

struct Image {
    cairo_surface_t* surface = nullptr; // ARGB32, owned
};

// A copy of an image surface's pixels; null when the copy cannot be made.
Image* createImageFromSurface(cairo_surface_t* surface);

} // namespace zel::platform
