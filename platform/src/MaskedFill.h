#pragma once

#include "ContextRecord.h"
#include "CoverageMask.h"

#include <cairo.h>
#include <functional>

namespace zel::platform {

// Device pixels over a box, as a surface whose device offset puts them in place; null when they
// cannot be made.
using RenderPixels = std::function<cairo_surface_t*(const PixelBox&)>;

// Fills the current path with device pixels made by `render` over the pixels a clip to the
// path would let through: the same pixels as clipping to the path and painting them, without
// rasterizing the path again, through the path's kept coverage mask. False, with nothing drawn,
// where that does not hold.
bool fillPathWithPixels(Context* ctx, const RenderPixels& render);

} // namespace zel::platform
