#pragma once

#include "ChangedRowCopy.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zel::platform {

// The rectangles that cover every pixel where `frame` (rows `stride` bytes apart) differs from
// `previous` (rows `width` pixels apart), both `width` by `height` 32-bit pixels. Found row by
// row: an unchanged row ends a band, and a band is the rectangle of the columns that changed in
// any of its rows. A slanted change (a needle) would make that rectangle mostly unchanged pixels:
// a row that would leave less than half of it changed starts a new band. `band(x0, x1, y0, y1)`
// gets each one, columns [x0, x1) of rows [y0, y1), as soon as it ends; it may write `previous`
// in the rows it is given.
void forEachChangedBand(const unsigned char* frame, std::size_t stride,
                        const std::uint32_t* previous, int width, int height,
                        const std::function<void(int x0, int x1, int y0, int y1)>& band);
// The same within `rows` only, where the caller knows every other row unchanged; all rows for
// null.
void forEachChangedBand(const unsigned char* frame, std::size_t stride,
                        const std::uint32_t* previous, int width, int height, const RowBand* rows,
                        const std::function<void(int x0, int x1, int y0, int y1)>& band);

} // namespace zel::platform
