#pragma once

#include <cairo.h>

#include <memory>

namespace zel::platform {

// Owns one reference to a Cairo object and drops it when it goes, on every path.
template <typename T, void (*Drop)(T*)> struct CairoDrop {
    void operator()(T* object) const { Drop(object); }
};

template <typename T, void (*Drop)(T*)> using CairoOwned = std::unique_ptr<T, CairoDrop<T, Drop>>;

using CairoHandle = CairoOwned<cairo_t, cairo_destroy>;
using SurfaceHandle = CairoOwned<cairo_surface_t, cairo_surface_destroy>;

// A further reference to a surface someone else holds.
inline SurfaceHandle shareSurface(cairo_surface_t* surface) {
    return SurfaceHandle(cairo_surface_reference(surface));
}

} // namespace zel::platform
