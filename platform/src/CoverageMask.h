#pragma once

#include "PathRecord.h"

#include <cairo.h>

#include <cstddef>

namespace zel::platform {

// Whole device pixels [left, right) x [top, bottom).
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The antialiased coverage of a device-space path, as fillDevicePath paints it, rendered into an
// A8 surface once and kept by the path's exact geometry, line styles and antialias mode: a panel
// repaints the same shapes every frame, and rasterizing them is most of a paint's cost. Masks are
// kept by the KeptStore, each counted at its pixels.
struct CoverageMask {
    cairo_surface_t* surface = nullptr; // A8, its device offset putting it in place
    PixelBox box;                       // the pixels the surface covers
    // The pixels that drawing through the path as a clip can reach, as the clip alone gives them:
    // figures by the rounded-out extents of their points, stroke outlines by their stroke's.
    PixelBox reach;
};

// The mask of `path` with a surface of its own over the kept pixels (the caller destroys it), or
// one with a null surface for a path that has none: empty, not finite, or too large to be worth
// keeping.
CoverageMask coverageMask(const Path& path, cairo_antialias_t antialias);

// How many masks are kept, for tests.
std::size_t keptCoverageMasks();

} // namespace zel::platform
