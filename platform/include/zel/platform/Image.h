#pragma once

namespace zel::platform {

// An immutable copy of a bitmap context's pixels.
struct Image;
int imageWidth(const Image* image);
int imageHeight(const Image* image);
void release(Image* image);

} // namespace zel::platform
