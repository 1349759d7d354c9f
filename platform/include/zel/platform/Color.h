#pragma once

namespace zel::platform {

// Device RGB is the only colour space; it exists as an object so that callers make and
// release it where the replaced service needs one.
struct ColorSpace;
ColorSpace* createDeviceRGBColorSpace();
void release(ColorSpace* space);

// Red, green, blue, alpha in 0..1, not premultiplied. Values outside 0..1 are limited.
struct Color;
Color* createColor(const ColorSpace* space, const double components[4]);
void release(Color* color);
void colorComponents(const Color* color, double out[4]);

} // namespace zel::platform
