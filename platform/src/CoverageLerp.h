#pragma once

#include "CoverageMask.h"

#include <cairo.h>
#include <cstdint>

namespace zel::platform {

// An opaque colour (0xRRGGBB) laid over a 32-bit image target through a kept coverage mask,
// each pixel moved from what is there towards the colour by its coverage and rounded as cairo's
// span renderer rounds when it fills a path with an opaque colour itself; compositing through
// the mask would round differently in a few pixels. It writes every pixel of the mask that
// lies on the target: the caller takes it only where no clip cuts the mask. False, with nothing
// written, for a target that is not a plain 32-bit image.
bool lerpThroughCoverage(cairo_surface_t* target, const CoverageMask& mask, std::uint32_t colour);

} // namespace zel::platform
