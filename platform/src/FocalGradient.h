#pragma once

#include "CoverageMask.h"
#include "LinearRamp.h"
#include "zel/platform/Geometry.h"

#include <cairo.h>
#include <optional>

namespace zel::platform {

// A gradient from a point (radius 0) out to a circle around it, the point inside the circle:
// every pixel has exactly one circle of the family through it, at t >= 0.
struct FocalGradient {
    LinearRamp ramp;
    cairo_matrix_t toUser;
    Point focus;
    double dx, dy, a;

    // Device pixels `box` as a surface whose device offset puts them in place, kept by
    // everything that decides them; null when it cannot be made.
    cairo_surface_t* pixels(const PixelBox& box) const;
    // The same pixels, made afresh.
    cairo_surface_t* render(const PixelBox& box) const;
};

// The focal gradient under the current transform of `cr`; nothing for any other pair of
// circles.
std::optional<FocalGradient> focalGradient(cairo_t* cr, const Gradient& gradient, Point focus,
                                           Point centre, double radius, unsigned options);

} // namespace zel::platform
