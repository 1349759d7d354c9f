/*
 * Exposes an image surface's memory in device coordinates for direct pixel access, refusing
 * surfaces whose scale or offset would need resampling.
 */
#include "ImagePlane.h"

namespace zel::platform {

bool imagePlaneOf(cairo_surface_t* s, ImagePlane& p) {
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(s, &ox, &oy);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(s, &sx, &sy);
    if (sx != 1 || sy != 1 || ox != static_cast<int>(ox) || oy != static_cast<int>(oy))
        return false;
    cairo_surface_flush(s);
    p.data = cairo_image_surface_get_data(s);
    p.stride = static_cast<std::size_t>(cairo_image_surface_get_stride(s));
    // Cairo adds the offset to a device coordinate to reach the surface's own pixel, so the sign
    // flips here: offset -10 with width 5 gives left 10 and right 15.
    p.left = -static_cast<int>(ox);
    p.top = -static_cast<int>(oy);
    p.right = p.left + cairo_image_surface_get_width(s);
    p.bottom = p.top + cairo_image_surface_get_height(s);
    return p.data != nullptr;
}

bool plain32(cairo_surface_t* s) {
    const cairo_format_t f = cairo_image_surface_get_format(s);
    return f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24;
}

} // namespace zel::platform
