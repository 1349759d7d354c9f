#pragma once

#include "ColorRecord.h"

#include <cairo.h>

namespace zel::platform {

// Where a linear gradient stands at a device pixel: t = a x + b y + c at the pixel's centre.
struct RampPlane {
    double a, b, c;
};

// The gradient over device pixels [left, left + width) x [top, top + height), as premultiplied
// ARGB32 pixels whose device offset puts them in place. Colours are interpolated straight
// between stops and then premultiplied, as pixman does; beyond the first and last stop the
// end colours continue where `before` and `after` say so, and nothing shows elsewhere.
// Null when the surface cannot be made.
cairo_surface_t* renderLinearRamp(const Gradient& gradient, bool before, bool after,
                                  const RampPlane& plane, int left, int top, int width, int height);

} // namespace zel::platform
