#pragma once

#include "PathRecord.h"

#include <cairo.h>

namespace zel::platform {

// Replays path elements onto the cairo context's current path, under its current matrix.
void appendElements(cairo_t* cr, const std::vector<PathElement>& elements);
void applyStrokeStyle(cairo_t* cr, const StrokeStyle& style);
// The bounds, in the outline's path space, of the area the outline covers.
Rect strokeOutlineBounds(const StrokeOutline& outline);

} // namespace zel::platform
