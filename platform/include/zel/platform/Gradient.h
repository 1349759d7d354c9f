#pragma once

#include <cstddef>

namespace zel::platform {

struct ColorSpace;

// A colour ramp of any number of stops. `components` holds four doubles (red, green, blue,
// alpha, not premultiplied) per stop; `locations` ascending in 0..1, or null for even spacing.
struct Gradient;
Gradient* createGradientWithColorComponents(const ColorSpace* space, const double* components,
                                            const double* locations, std::size_t count);
void release(Gradient* gradient);

enum GradientDrawingOptions : unsigned {
    kGradientDrawsBeforeStart = 1,
    kGradientDrawsAfterEnd = 2,
};

} // namespace zel::platform
