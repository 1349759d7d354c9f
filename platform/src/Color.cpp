/*
 * Creates, reads and frees the colour and gradient records. Components and given stop positions
 * are brought into 0 to 1 on the way in, so later readers need no range checks.
 */
#include "ColorRecord.h"

#include <algorithm>
#include <cmath>

namespace zel::platform {

namespace {

// NaN is tested first because clamp would let it through.
double unit(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

ColorSpace* createDeviceRGBColorSpace() {
    return new ColorSpace();
}

void release(ColorSpace* space) {
    delete space;
}

Color* createColor(const ColorSpace*, const double components[4]) {
    Color* color = new Color();
    if (components)
        for (int i = 0; i < 4; ++i)
            color->rgba[i] = unit(components[i]);
    return color;
}

void release(Color* color) {
    delete color;
}

void colorComponents(const Color* color, double out[4]) {
    // Stands in for a null colour, which thus reads as opaque black.
    const Color black;
    for (int i = 0; i < 4; ++i)
        out[i] = (color ? color : &black)->rgba[i];
}

Gradient* createGradientWithColorComponents(const ColorSpace*, const double* components,
                                            const double* locations, std::size_t count) {
    Gradient* gradient = new Gradient();
    if (!components)
        return gradient;
    for (std::size_t i = 0; i < count; ++i) {
        GradientStop stop{};
        // Without locations the stops are spread evenly: three of them land at 0, 0.5 and 1. A
        // lone stop sits at 0, which also avoids dividing by zero.
        stop.offset = locations ? unit(locations[i])
                                : (count > 1 ? static_cast<double>(i) / (count - 1) : 0.0);
        for (int c = 0; c < 4; ++c)
            stop.rgba[c] = unit(components[4 * i + c]);
        gradient->stops.push_back(stop);
    }
    return gradient;
}

void release(Gradient* gradient) {
    delete gradient;
}

} // namespace zel::platform
