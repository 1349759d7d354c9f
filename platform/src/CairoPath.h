#pragma once

#include "PathRecord.h"

#include <cairo.h>

namespace zel::platform {

// Replays path elements onto the cairo context's current path, under its current matrix.
void appendElements(cairo_t* cr, const std::vector<PathElement>& elements);
void applyStrokeStyle(cairo_t* cr, const StrokeStyle& style);
// Strokes each outline's path with its pen, under its transform, with the current source.
void strokeOutlines(cairo_t* cr, const std::vector<StrokeOutline>& outlines);
// Fills a device-space path with the current source: figures by non-zero winding, each
// stroke outline by stroking its path; a mix of them paints their union once.
void fillDevicePath(cairo_t* cr, const Path& path);
// A context that is never painted, for geometry questions; made once per process.
cairo_t* measuringContext();
// The bounds, in the outline's path space, of the area the outline covers.
Rect strokeOutlineBounds(const StrokeOutline& outline);
// A box in the path's space that holds everything filling the path (figures and stroke
// outlines) can touch, antialiasing included: from the points alone, so cheap but never too
// small. Null for an empty path.
Rect reachBounds(const Path& path);

} // namespace zel::platform
