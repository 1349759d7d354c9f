/*
 * Blends one opaque colour into a 32-bit image through an A8 mask, over the pixels the two share.
 * Channels are handled two at a time inside one integer, which leaves eight spare bits above each
 * for products and carries.
 */
#include "CoverageLerp.h"
#include "ImagePlane.h"

#include <algorithm>
#include <cstddef>

namespace zel::platform {

namespace {

// Two channels at once (bits 0-7 and 16-23) times a / 255, rounded as cairo's spans are.
std::uint32_t scaledPair(std::uint32_t v, std::uint32_t a) {
    // Adding the high byte back before the shift divides by 255 instead of 256: 200 at 128 gives
    // 25727, then 25827, then 100.
    const std::uint32_t t = (v & 0xff00ffu) * a + 0x7f007fu;
    return ((t + ((t >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
}

// Two channel sums at once, saturating at 255.
std::uint32_t addedPair(std::uint32_t a, std::uint32_t b) {
    // For 200 + 100 the carry turns 0x100 into 0xff, which fills the channel to 255. Without a
    // carry only bit 8 is set, and the mask drops it.
    std::uint32_t t = a + b;
    t |= 0x1000100u - ((t >> 8) & 0xff00ffu);
    return t & 0xff00ffu;
}

std::uint32_t lerp(std::uint32_t src, std::uint32_t a, std::uint32_t dst) {
    const std::uint32_t rest = 255 - a;
    return addedPair(scaledPair(src, a), scaledPair(dst, rest)) |
           addedPair(scaledPair(src >> 8, a), scaledPair(dst >> 8, rest)) << 8;
}

} // namespace

bool lerpThroughCoverage(cairo_surface_t* target, const CoverageMask& mask, std::uint32_t colour) {
    ImagePlane dst, cov;
    // The target's origin must be (0, 0) because its rows and columns are indexed by device
    // coordinates below.
    if (!mask.surface || !imagePlaneOf(target, dst) || !plain32(target) || dst.left != 0 ||
        dst.top != 0 || !imagePlaneOf(mask.surface, cov) ||
        cairo_image_surface_get_format(mask.surface) != CAIRO_FORMAT_A8)
        return false;
    const int left = std::max(dst.left, cov.left), top = std::max(dst.top, cov.top);
    const int right = std::min(dst.right, cov.right), bottom = std::min(dst.bottom, cov.bottom);
    const std::uint32_t from = colour | 0xff000000u;
    for (int y = top; y < bottom; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst.data + std::size_t(y) * dst.stride);
        const unsigned char* c = cov.data + std::size_t(y - cov.top) * cov.stride;
        for (int x = left; x < right; ++x) {
            const std::uint32_t a = c[x - cov.left];
            // Zero coverage leaves the pixel alone and full coverage stores the colour directly.
            if (a != 0)
                d[x] = a == 255 ? from : lerp(from, a, d[x]);
        }
    }
    cairo_surface_mark_dirty_rectangle(target, left, top, std::max(0, right - left),
                                       std::max(0, bottom - top));
    return true;
}

} // namespace zel::platform
