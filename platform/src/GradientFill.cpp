#include "ColorRecord.h"
#include "ContextRecord.h"
#include "FocalGradient.h"
#include "KeptPixels.h"
#include "KeptStore.h"
#include "LinearRamp.h"
#include "MaskedFill.h"
#include "PixelMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace zel::platform {

namespace {

cairo_pattern_t* withStops(cairo_pattern_t* pattern, const Gradient* gradient, unsigned options) {
    const bool before = options & kGradientDrawsBeforeStart;
    const bool after = options & kGradientDrawsAfterEnd;
    const auto& stops = gradient->stops;
    if (!stops.empty() && before != after && !before)
        cairo_pattern_add_color_stop_rgba(pattern, stops.front().offset, 0, 0, 0, 0);
    for (const GradientStop& s : stops)
        cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.rgba[0], s.rgba[1], s.rgba[2],
                                          s.rgba[3]);
    if (!stops.empty() && before != after && !after)
        cairo_pattern_add_color_stop_rgba(pattern, stops.back().offset, 0, 0, 0, 0);
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    return pattern;
}

// Cairo composites a source through a clip that is not a set of rectangles span by span, and
// sets a gradient up anew for every span. Rendered once into an image over the clip's extents,
// the gradient is then composited as plain pixels: the same result for a fraction of the work.
cairo_surface_t* flattenForClip(cairo_t* cr, cairo_pattern_t* pattern) {
    cairo_rectangle_list_t* rects = cairo_copy_clip_rectangle_list(cr);
    const bool rectangular = rects->status == CAIRO_STATUS_SUCCESS;
    cairo_rectangle_list_destroy(rects);
    if (rectangular)
        return nullptr;
    double x1, y1, x2, y2;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    const double left = std::floor(x1), top = std::floor(y1);
    const int width = static_cast<int>(std::ceil(x2) - left);
    const int height = static_cast<int>(std::ceil(y2) - top);
    if (width < 1 || height < 1)
        return nullptr;
    cairo_surface_t* flat = createPixelSurface(CAIRO_FORMAT_ARGB32, width, height, false);
    cairo_t* t = cairo_create(flat);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    m.x0 -= left;
    m.y0 -= top;
    cairo_set_matrix(t, &m);
    cairo_set_source(t, pattern);
    cairo_set_operator(t, CAIRO_OPERATOR_SOURCE);
    cairo_paint(t);
    cairo_destroy(t);
    cairo_surface_set_device_offset(flat, -left, -top);
    return flat;
}

void paintPattern(Context* ctx, cairo_pattern_t* pattern) {
    if (!ctx->state.singular && cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = ctx->cr;
        cairo_save(cr);
        cairo_set_source(cr, pattern);
        cairo_surface_t* flat = flattenForClip(cr, pattern);
        if (flat) {
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, flat, 0, 0);
        }
        throughClips(ctx, 0, [&] { cairo_paint(cr); });
        cairo_restore(cr);
        if (flat)
            cairo_surface_destroy(flat);
    }
    cairo_pattern_destroy(pattern);
}

// The ramp's pixels over `box`, kept by everything that decides them.
cairo_surface_t* rampPixels(const LinearRamp& ramp, const PixelBox& box) {
    std::string key;
    putBox(key, 'L', box);
    ramp.describe(key);
    return keptPixels(key, [&] {
        return renderLinearRamp(ramp, box.left, box.top, box.right - box.left,
                                box.bottom - box.top);
    });
}

// Opaque pixels through a clip of whole-pixel rectangles replace what is there, whether painted
// over or copied: written straight into an image target, they need no surface of their own
// and no compositing. False, with nothing written, where that does not hold.
bool writeInPlace(cairo_t* cr, const LinearRamp& ramp, const PixelBox& box) {
    const cairo_operator_t op = cairo_get_operator(cr);
    cairo_surface_t* target = cairo_get_group_target(cr);
    if ((op != CAIRO_OPERATOR_OVER && op != CAIRO_OPERATOR_SOURCE) ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || offsetX != 0 ||
        offsetY != 0)
        return false;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* rects = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool whole = rects->status == CAIRO_STATUS_SUCCESS;
    cairo_surface_t* kept = nullptr;
    for (int i = 0; whole && i < rects->num_rectangles; ++i) {
        const cairo_rectangle_t& r = rects->rectangles[i];
        whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) &&
                r.width == std::floor(r.width) && r.height == std::floor(r.height);
    }
    if (whole) {
        // A panel's background is the same every paint: copying its kept pixels costs a fraction
        // of computing them. Too large to be kept, they are computed in place.
        const int boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
        kept = KeptStore::keepable(
                   std::size_t(cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, boxWidth)) *
                   std::size_t(boxHeight))
                   ? rampPixels(ramp, box)
                   : nullptr;
        const bool covers = kept && cairo_image_surface_get_width(kept) == boxWidth &&
                            cairo_image_surface_get_height(kept) == boxHeight;
        const unsigned char* keptData = covers ? cairo_image_surface_get_data(kept) : nullptr;
        const std::size_t keptStride =
            kept ? static_cast<std::size_t>(cairo_image_surface_get_stride(kept)) : 0;
        cairo_surface_flush(target);
        unsigned char* data = cairo_image_surface_get_data(target);
        const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(target));
        const int width = cairo_image_surface_get_width(target);
        const int height = cairo_image_surface_get_height(target);
        for (int i = 0; i < rects->num_rectangles; ++i) {
            const cairo_rectangle_t& r = rects->rectangles[i];
            const int x1 = std::max({box.left, 0, static_cast<int>(r.x)});
            const int y1 = std::max({box.top, 0, static_cast<int>(r.y)});
            const int x2 = std::min({box.right, width, static_cast<int>(r.x + r.width)});
            const int y2 = std::min({box.bottom, height, static_cast<int>(r.y + r.height)});
            if (x2 <= x1 || y2 <= y1)
                continue;
            unsigned char* to = data + std::size_t(y1) * stride + x1 * 4u;
            if (keptData) {
                const unsigned char* from = keptData + std::size_t(y1 - box.top) * keptStride +
                                            std::size_t(x1 - box.left) * 4u;
                for (int y = y1; y < y2; ++y, to += stride, from += keptStride)
                    std::memcpy(to, from, std::size_t(x2 - x1) * 4u);
            } else {
                ramp.write(x1, y1, x2 - x1, y2 - y1, to, stride);
            }
            cairo_surface_mark_dirty_rectangle(target, x1, y1, x2 - x1, y2 - y1);
        }
    }
    cairo_rectangle_list_destroy(rects);
    if (kept)
        cairo_surface_destroy(kept);
    return whole;
}

// The device pixels every clip can reach, as whole pixels; false when there are none.
bool reachablePixels(Context* ctx, int& left, int& top, int& right, int& bottom) {
    cairo_t* cr = ctx->cr;
    double x1, y1, x2, y2, sx1, sy1, sx2, sy2;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    if (!strokeClipBounds(ctx, sx1, sy1, sx2, sy2))
        return false;
    left = static_cast<int>(std::floor(std::max(x1, sx1)));
    top = static_cast<int>(std::floor(std::max(y1, sy1)));
    right = static_cast<int>(std::ceil(std::min(x2, sx2)));
    bottom = static_cast<int>(std::ceil(std::min(y2, sy2)));
    return right > left && bottom > top;
}

// The linear gradient's colours under the current transform, a table lookup per device pixel;
// nothing for a line of no length or a transform that cannot be inverted.
std::optional<LinearRamp> linearRamp(cairo_t* cr, const Gradient& gradient, Point start, Point end,
                                     unsigned options) {
    const double dx = end.x - start.x, dy = end.y - start.y, length2 = dx * dx + dy * dy;
    cairo_matrix_t toUser;
    cairo_get_matrix(cr, &toUser);
    if (!(length2 > 0) || !std::isfinite(length2) ||
        cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    // t = ((P - start) . (end - start)) / |end - start|^2 with P = toUser(device point).
    const RampPlane plane{(toUser.xx * dx + toUser.yx * dy) / length2,
                          (toUser.xy * dx + toUser.yy * dy) / length2,
                          ((toUser.x0 - start.x) * dx + (toUser.y0 - start.y) * dy) / length2};
    return LinearRamp(gradient, options & kGradientDrawsBeforeStart,
                      options & kGradientDrawsAfterEnd, plane);
}

// Paints device pixels made by `render` (a surface, or null when it cannot be made) through
// every clip; false, with nothing drawn, when they could not be made.
template <typename Render> bool paintRendered(Context* ctx, const PixelBox& box, Render render) {
    cairo_surface_t* pixels = render(box);
    if (!pixels)
        return false;
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, pixels, 0, 0);
    throughClips(ctx, 0, [&] { cairo_paint(cr); });
    cairo_restore(cr);
    cairo_surface_destroy(pixels);
    return true;
}

bool usableGradient(const Context* ctx, const Gradient* gradient) {
    return ctx && gradient && !gradient->stops.empty() && !ctx->state.singular;
}

} // namespace

void drawLinearGradient(Context* ctx, const Gradient* gradient, Point start, Point end,
                        unsigned options) {
    if (!usableGradient(ctx, gradient))
        return;
    drawsAnywhere(ctx);
    // Rendered here, a table lookup per pixel, over just the pixels the clips can reach: the
    // general gradient path costs an order of magnitude more per pixel.
    PixelBox box;
    if (!reachablePixels(ctx, box.left, box.top, box.right, box.bottom))
        return; // nothing can show
    if (const std::optional<LinearRamp> colours =
            linearRamp(ctx->cr, *gradient, start, end, options)) {
        if (ctx->state.strokeClips.empty() && colours->opaque() &&
            writeInPlace(ctx->cr, *colours, box))
            return;
        if (paintRendered(ctx, box, [&](const PixelBox& b) { return rampPixels(*colours, b); }))
            return;
    }
    paintPattern(ctx, withStops(cairo_pattern_create_linear(start.x, start.y, end.x, end.y),
                                gradient, options));
}

void drawRadialGradient(Context* ctx, const Gradient* gradient, Point startCenter,
                        double startRadius, Point endCenter, double endRadius, unsigned options) {
    if (!ctx || !gradient || gradient->stops.empty() || !(startRadius >= 0) || !(endRadius >= 0))
        return;
    drawsAnywhere(ctx);
    if (!ctx->state.singular && startRadius == 0) {
        if (const std::optional<FocalGradient> focal =
                focalGradient(ctx->cr, *gradient, startCenter, endCenter, endRadius, options)) {
            PixelBox box;
            if (!reachablePixels(ctx, box.left, box.top, box.right, box.bottom))
                return; // nothing can show
            if (paintRendered(ctx, box, [&](const PixelBox& b) { return focal->pixels(b); }))
                return;
        }
    }
    paintPattern(ctx,
                 withStops(cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius,
                                                       endCenter.x, endCenter.y, endRadius),
                           gradient, options));
}

void fillPathWithLinearGradient(Context* ctx, const Gradient* gradient, Point start, Point end,
                                unsigned options) {
    if (!ctx)
        return;
    drawsAnywhere(ctx);
    if (usableGradient(ctx, gradient)) {
        if (const std::optional<LinearRamp> colours =
                linearRamp(ctx->cr, *gradient, start, end, options);
            colours &&
            fillPathWithPixels(ctx, [&](const PixelBox& b) { return rampPixels(*colours, b); })) {
            ctx->path = Path();
            return;
        }
    }
    saveGState(ctx);
    clip(ctx);
    drawLinearGradient(ctx, gradient, start, end, options);
    restoreGState(ctx);
}

void fillPathWithRadialGradient(Context* ctx, const Gradient* gradient, Point startCenter,
                                double startRadius, Point endCenter, double endRadius,
                                unsigned options) {
    if (!ctx)
        return;
    drawsAnywhere(ctx);
    if (usableGradient(ctx, gradient) && startRadius == 0) {
        if (const std::optional<FocalGradient> focal =
                focalGradient(ctx->cr, *gradient, startCenter, endCenter, endRadius, options);
            focal && fillPathWithPixels(ctx, [&](const PixelBox& b) { return focal->pixels(b); })) {
            ctx->path = Path();
            return;
        }
    }
    saveGState(ctx);
    clip(ctx);
    drawRadialGradient(ctx, gradient, startCenter, startRadius, endCenter, endRadius, options);
    restoreGState(ctx);
}

} // namespace zel::platform
