#pragma once

#include "CoverageMask.h"

#include <cairo.h>

#include <functional>
#include <string>

namespace zel::platform {

// Pixels the platform renders itself (a gradient over the pixels a shape reaches), kept by a
// description of everything that decides them: a panel repaints the same gradients in the same
// places every frame. `render` makes them when none are kept (a surface, or null when it
// cannot); the result is a surface of its own over the kept pixels, which the caller destroys and
// never draws on. The KeptStore keeps them, counted at their pixels.
cairo_surface_t* keptPixels(const std::string& key,
                            const std::function<cairo_surface_t*()>& render);

// Appends a kind of pixels and the box they cover to a key.
void putBox(std::string& key, char kind, const PixelBox& box);

} // namespace zel::platform
