/*
 * Brings a cairo image up to date from another by comparing whole rows of bytes and writing only
 * those that differ. Each written row widens one band, which is both reported to the caller and
 * used to tell cairo what changed.
 */
#include "ChangedRowCopy.h"

#include "ImagePlane.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zel::platform {

RowBand unite(RowBand a, RowBand b) {
    // An empty band must stay out of the min and max: uniting [0, 0) with [5, 6) would otherwise
    // give [0, 6).
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {std::min(a.top, b.top), std::max(a.bottom, b.bottom)};
}

bool copyChangedRows(cairo_surface_t* target, cairo_surface_t* from, int left, int top,
                     RowBand& changed) {
    ImagePlane dst, src;
    if (!imagePlaneOf(target, dst) || !imagePlaneOf(from, src) || !plain32(target) ||
        cairo_image_surface_get_format(target) != cairo_image_surface_get_format(from))
        return false;
    const int width = src.right - src.left, height = src.bottom - src.top;
    // In the target's device pixels; 64-bit so that no edge overflows.
    if (left < dst.left || top < dst.top || std::int64_t(left) + width > dst.right ||
        std::int64_t(top) + height > dst.bottom)
        return false;
    const std::size_t bytes = std::size_t(width) * 4;
    // Reset only after every check has passed, so a false return leaves the caller's band as it
    // was.
    changed = {};
    for (int y = 0; y < height; ++y) {
        unsigned char* d = dst.data + std::size_t(top + y - dst.top) * dst.stride +
                           std::size_t(left - dst.left) * 4;
        const unsigned char* s = src.data + std::size_t(y) * src.stride;
        if (std::memcmp(d, s, bytes) == 0)
            continue;
        std::memcpy(d, s, bytes);
        // The band may span unchanged rows: changes in rows 3 and 7 give [3, 8).
        changed = unite(changed, {top + y, top + y + 1});
    }
    // Cairo does not notice pixels written straight into its memory and must be told.
    if (!changed.empty())
        cairo_surface_mark_dirty_rectangle(target, left - dst.left, changed.top - dst.top, width,
                                           changed.bottom - changed.top);
    return true;
}

} // namespace zel::platform
