#pragma once

#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Gradient.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <ostream>

// One pixel of a bitmap, channels premultiplied as stored.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// The pixel in column x of row `row` (row 0 is the top of the image).
inline Rgba pixelAt(zel::platform::Context* ctx, int x, int row) {
    using namespace zel::platform;
    const auto* p =
        static_cast<const std::uint8_t*>(bitmapData(ctx)) + row * bitmapBytesPerRow(ctx) + x * 4;
    return Rgba{p[2], p[1], p[0], p[3]}; // alphaFirstLittleEndian: B, G, R, A
}

inline bool near(const Rgba& p, const Rgba& q, int tolerance = 2) {
    auto close = [&](int a, int b) {
        return a - b <= tolerance && b - a <= tolerance;
    };
    return close(p.r, q.r) && close(p.g, q.g) && close(p.b, q.b) && close(p.a, q.a);
}

// A bitmap context turned y-down (origin top-left), as the layers above prepare theirs.
inline zel::platform::Context* topDownBitmap(int width, int height) {
    using namespace zel::platform;
    Context* ctx =
        createBitmapContext(nullptr, width, height, 0, BitmapLayout::alphaFirstLittleEndian);
    translateCTM(ctx, 0, height);
    scaleCTM(ctx, 1, -1);
    return ctx;
}

// Sets the fill colour from straight R, G, B, A in device RGB.
inline void setFillRgba(zel::platform::Context* ctx, double r, double g, double b, double a) {
    using namespace zel::platform;
    const double rgba[4] = {r, g, b, a};
    ColorSpace* space = createDeviceRGBColorSpace();
    Color* color = createColor(space, rgba);
    setFillColor(ctx, color);
    release(color);
    release(space);
}

// A gradient of evenly spaced stops, four components (R, G, B, A) each, in device RGB.
inline zel::platform::Gradient* gradient(std::initializer_list<double> components) {
    using namespace zel::platform;
    ColorSpace* space = createDeviceRGBColorSpace();
    Gradient* g = createGradientWithColorComponents(space, std::data(components), nullptr,
                                                    components.size() / 4);
    release(space);
    return g;
}
