/*
 * Draws a radial gradient that grows from a focus inside a circle by solving a quadratic at each
 * device pixel for its position t and looking that up in a colour ramp. focalGradient checks the
 * geometry and prepares the device-to-user matrix and the quadratic's constants. pixels then
 * builds a key from those values, the ramp and the box, with render as the way to make the
 * surface.
 */
#include "FocalGradient.h"

#include "KeptPixels.h"
#include "PixelMemory.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace zel::platform {

cairo_surface_t* FocalGradient::pixels(const PixelBox& box) const {
    std::string key;
    putBox(key, 'F', box);
    ramp.describe(key);
    // The radius needs no entry of its own: dx, dy and a fix its square as dx * dx + dy * dy - a.
    for (double v : {toUser.xx, toUser.yx, toUser.xy, toUser.yy, toUser.x0, toUser.y0, focus.x,
                     focus.y, dx, dy, a})
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    return keptPixels(key, [&] { return render(box); });
}

cairo_surface_t* FocalGradient::render(const PixelBox& box) const {
    const int width = box.right - box.left, height = box.bottom - box.top;
    cairo_surface_t* pixels = createPixelSurface(CAIRO_FORMAT_ARGB32, width, height, false);
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pixels);
        return nullptr;
    }
    cairo_surface_flush(pixels);
    unsigned char* data = cairo_image_surface_get_data(pixels);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(pixels));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        const double py = box.top + y + 0.5;
        for (int x = 0; x < width; ++x) {
            const double px = box.left + x + 0.5;
            const double qx = toUser.xx * px + toUser.xy * py + toUser.x0 - focus.x;
            const double qy = toUser.yx * px + toUser.yy * py + toUser.y0 - focus.y;
            const double b = qx * dx + qy * dy, c = qx * qx + qy * qy;
            // a is negative and c is not, so the square root is at least |b| and this sign gives t
            // >= 0. With focus and centre together and radius 10, a is -100; at distance 5, c is
            // 25 and t is (0 - 50) / -100 = 0.5.
            row[x] = ramp.at((b - std::sqrt(b * b - a * c)) / a);
        }
    }
    cairo_surface_mark_dirty(pixels);
    cairo_surface_set_device_offset(pixels, -box.left, -box.top);
    return pixels;
}

std::optional<FocalGradient> focalGradient(cairo_t* cr, const Gradient& gradient, Point focus,
                                           Point centre, double radius, unsigned options) {
    // t solves |q - t d| = t r with q = P - focus, d = centre - focus: A t^2 - 2 B t + C = 0.
    const double dx = centre.x - focus.x, dy = centre.y - focus.y;
    const double a = dx * dx + dy * dy - radius * radius;
    cairo_matrix_t toUser;
    cairo_get_matrix(cr, &toUser);
    // Must be worked out before the inversion below overwrites toUser, while it still maps user
    // space to device pixels.
    const double stretch = std::sqrt(toUser.xx * toUser.xx + toUser.yx * toUser.yx +
                                     toUser.xy * toUser.xy + toUser.yy * toUser.yy);
    // The negated comparisons turn away NaN too. The margin keeps a clear of zero, which a focus
    // on the circle would give and render divides by.
    if (!(radius > 0) || !(a < -1e-9 * radius * radius) || !std::isfinite(a) ||
        cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    // A finer table than a linear ramp's: a short radius runs through its colours quickly, and
    // the pixels stay within a step of rounding of pixman's.
    return FocalGradient{LinearRamp(gradient, options & kGradientDrawsBeforeStart,
                                    options & kGradientDrawsAfterEnd, 8 * radius * stretch),
                         toUser,
                         focus,
                         dx,
                         dy,
                         a};
}

} // namespace zel::platform
