/*
 * Finds where a frame differs from the previous one and reports the changes as rectangles. Runs of
 * changed rows are gathered from the top down into a band, which is cut when joining the next row
 * would take in too many unchanged pixels. The second overload looks only at the rows it is given
 * and shifts the results back to frame coordinates.
 */
#include "ChangedBands.h"

#include <algorithm>
#include <cstring>

namespace zel::platform {

namespace {

// Pixels below which a band is not worth splitting into more rectangles.
constexpr long kSmallBand = 4096;

} // namespace

// `previous` has no row padding, unlike `frame`. The callback gets left, right, top and bottom,
// with right and bottom exclusive.
void forEachChangedBand(const unsigned char* frame, std::size_t stride,
                        const std::uint32_t* previous, int width, int height,
                        const std::function<void(int, int, int, int)>& band) {
    const std::size_t rowBytes = std::size_t(width) * sizeof(std::uint32_t);
    int bandStart = -1, left = 0, right = 0;
    long spans = 0; // the changed rows' own widths, summed over the band
    // The extra pass at y == height reads no pixels; it only closes a band that reaches the last
    // row.
    for (int y = 0; y <= height; ++y) {
        const auto* now = reinterpret_cast<const std::uint32_t*>(frame + stride * y);
        const std::uint32_t* before = y < height ? previous + std::size_t(y) * width : nullptr;
        if (!before || std::memcmp(now, before, rowBytes) == 0) {
            if (bandStart >= 0)
                band(left, right, bandStart, y);
            bandStart = -1;
            continue;
        }
        int first = 0, last = width - 1;
        // Neither scan needs a bounds check, because memcmp has just found a difference in this
        // row.
        while (now[first] == before[first])
            ++first;
        while (now[last] == before[last])
            --last;
        const int span = last + 1 - first;
        if (bandStart >= 0) {
            const long area =
                long(std::max(right, last + 1) - std::min(left, first)) * (y + 1 - bandStart);
            // Ten rows changed in columns 0 to 9 followed by one changed in 990 to 999 would make
            // 1000 * 11 = 11000 pixels for 110 in the rows' spans, so the band is cut.
            if (area > kSmallBand && area > 2 * (spans + span)) {
                band(left, right, bandStart, y);
                bandStart = -1;
            }
        }
        if (bandStart < 0) {
            bandStart = y;
            left = first;
            right = last + 1;
            spans = 0;
        }
        left = std::min(left, first);
        right = std::max(right, last + 1);
        spans += span;
    }
}

void forEachChangedBand(const unsigned char* frame, std::size_t stride,
                        const std::uint32_t* previous, int width, int height, const RowBand* rows,
                        const std::function<void(int x0, int x1, int y0, int y1)>& band) {
    // Null `rows` means the whole frame; otherwise the rows are trimmed to it, and an empty range
    // reports nothing.
    const int top = rows ? std::max(0, rows->top) : 0;
    const int bottom = rows ? std::min(height, rows->bottom) : height;
    if (top >= bottom)
        return;
    forEachChangedBand(frame + stride * std::size_t(top), stride,
                       previous + std::size_t(width) * top, width, bottom - top,
                       [&](int x0, int x1, int y0, int y1) { band(x0, x1, y0 + top, y1 + top); });
}

} // namespace zel::platform
