#pragma once

#include "zel/platform/Context.h"
#include "zel/platform/PngWriter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// 0xRRGGBB rows read back from the X server, written as an opaque PNG for a human to look at.
inline bool writeScreenshot(const std::vector<std::uint32_t>& rgb, int width, int height,
                            const std::string& path) {
    std::vector<std::uint32_t> argb(rgb.size());
    std::transform(rgb.begin(), rgb.end(), argb.begin(),
                   [](std::uint32_t p) { return p | 0xFF000000u; });
    zel::platform::Context* bitmap =
        zel::platform::createBitmapContext(argb.data(), width, height, std::size_t(width) * 4,
                                           zel::platform::BitmapLayout::alphaFirstLittleEndian);
    const bool written = bitmap && zel::platform::writePng(bitmap, path);
    if (bitmap)
        zel::platform::release(bitmap);
    return written;
}
