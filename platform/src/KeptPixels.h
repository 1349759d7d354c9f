#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <string>

namespace zel::platform {

// Pixels the platform renders itself (a gradient over the pixels a shape reaches), kept by a
// description of everything that decides them: a panel repaints the same gradients in the same
// places every frame. `render` makes them when none are kept (a surface, or null when it
// cannot); the result is a surface of its own over the kept pixels, which the caller destroys and
// never draws on. What is kept is bounded; past the bound the cache starts again.
cairo_surface_t* keptPixels(const std::string& key,
                            const std::function<cairo_surface_t*()>& render);

// Whether pixels of `bytes` would be kept: past that, rendering them for one use only is waste.
bool keepable(std::size_t bytes);

// The bytes of the pixels kept, for tests of the bound.
std::size_t keptPixelBytes();

} // namespace zel::platform
