#pragma once

#include "CoverageMask.h"

#include <cairo.h>
#include <cstdint>

namespace zel::platform {

// Opaque pixels laid over a 32-bit image target through a kept coverage mask, each pixel moved
// from what is there towards the source by its coverage and rounded as cairo's span renderer
// rounds when it fills a path with an opaque source itself; compositing through a mask would
// round differently in a few pixels. The source is `colour` (0xAARRGGBB, opaque) when `pixels`
// is null, else an opaque 32-bit image whose device offset puts it in place; nothing outside it
// is written. False, with nothing written, for a target that is not a plain 32-bit image.
bool lerpThroughCoverage(cairo_surface_t* target, const CoverageMask& mask, std::uint32_t colour,
                         cairo_surface_t* pixels);

} // namespace zel::platform
