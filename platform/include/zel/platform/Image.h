#pragma once

#include <cstddef>

namespace zel::platform {

// An immutable copy of a bitmap context's pixels.
struct Image;
int imageWidth(const Image* image);
int imageHeight(const Image* image);
void release(Image* image);

} // namespace zel::platform

namespace zel::platform {

// The pixels, top row first, as 32-bit words 0xAARRGGBB (B, G, R, A in memory), premultiplied.
const void* imageData(const Image* image);
std::size_t imageBytesPerRow(const Image* image);

} // namespace zel::platform
