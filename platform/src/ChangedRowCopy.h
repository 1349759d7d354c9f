#pragma once

#include <cairo.h>

namespace zel::platform {

// Rows [top, bottom) of device pixels; none when top >= bottom.
struct RowBand {
    int top = 0, bottom = 0;
    bool empty() const { return top >= bottom; }
};

// The smallest band holding both.
RowBand unite(RowBand a, RowBand b);

// `from` copied as it is onto `target` with its top-left pixel at device pixel (left, top), each
// row compared first and written only where it differs: a copy of what is already there writes
// nothing and says so. False, with nothing written, unless both are 32-bit images of one format
// and `from` lies wholly on the target; else true with the rows that changed in `changed`.
bool copyChangedRows(cairo_surface_t* target, cairo_surface_t* from, int left, int top,
                     RowBand& changed);

} // namespace zel::platform
