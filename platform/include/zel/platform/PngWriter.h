#pragma once

#include <string>

namespace zel::platform {

struct Context;
struct Image;

// Writes the pixels as an 8-bit RGBA PNG file (alpha no longer premultiplied), replacing
// any file at `path`. False when there is no image or the file cannot be written.
bool writePng(const Image* image, const std::string& path);
// The same for what has been drawn on a bitmap context so far; false for any other context.
bool writePng(Context* bitmap, const std::string& path);

} // namespace zel::platform
