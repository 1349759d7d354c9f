#pragma once

#include "zel/platform/Image.h"

#include <cairo.h>

namespace zel::platform {

struct Image {
    cairo_surface_t* surface = nullptr; // ARGB32, owned
};

} // namespace zel::platform
