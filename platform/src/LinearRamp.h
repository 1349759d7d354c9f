#pragma once

#include "ColorRecord.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::platform {

// Where a linear gradient stands at a device pixel: t = a x + b y + c at the pixel's centre.
struct RampPlane {
    double a, b, c;
};

// A gradient's colours along a plane, as premultiplied 32-bit pixels (0xAARRGGBB): a table
// lookup per pixel. Colours are interpolated straight between stops and then premultiplied, as
// pixman does; beyond the first and last stop the end colours continue where `before` and
// `after` say so, and nothing shows elsewhere.
class LinearRamp {
public:
    LinearRamp(const Gradient& gradient, bool before, bool after, const RampPlane& plane);
    // A ramp for any shape, `pixelsAlong` device pixels from t = 0 to 1, looked up with at().
    LinearRamp(const Gradient& gradient, bool before, bool after, double pixelsAlong);
    // Every pixel opaque (no stop with alpha, both ends extended).
    bool opaque() const { return opaque_; }
    // The pixel at t (0 at the first stop's end, 1 at the last's); NaN shows nothing.
    std::uint32_t at(double t) const;
    // Appends everything that decides the ramp's pixels, byte for byte.
    void describe(std::string& key) const;
    // Device pixels [left, left + width) x [top, top + height) into rows `stride` bytes apart,
    // `data` pointing at the first row's first pixel.
    void write(int left, int top, int width, int height, unsigned char* data,
               std::size_t stride) const;

private:
    RampPlane plane_{};
    // Shared between ramps of the same stops and size: a panel draws the same few every paint.
    std::shared_ptr<const std::vector<std::uint32_t>> table_;
    std::string tableKey_; // the stops and size the table was made from
    std::uint32_t first_ = 0, last_ = 0;
    double firstOffset_ = 0, lastOffset_ = 1;
    bool opaque_ = false;
};

// The ramp over device pixels [left, left + width) x [top, top + height) as a surface whose
// device offset puts them in place (RGB24 when opaque). Null when it cannot be made.
cairo_surface_t* renderLinearRamp(const LinearRamp& ramp, int left, int top, int width, int height);

} // namespace zel::platform
