#include "MaskedFill.h"

#include "ContextRecord.h"
#include "CoverageLerp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zel::platform {

namespace {

// Whether the elements are lines along the axes only: cairo fills and strokes those as boxes,
// cheaply, and composites each box on its own, which a mask of their union would not repeat.
bool alongAxes(const std::vector<PathElement>& elements) {
    Point last{};
    for (const PathElement& e : elements) {
        if (e.kind == PathElementKind::curveTo)
            return false;
        if (e.kind == PathElementKind::lineTo && e.points[0].x != last.x && e.points[0].y != last.y)
            return false;
        if (e.kind != PathElementKind::close)
            last = e.points[0];
    }
    return true;
}

// Whether cairo would rasterize the path anew on every fill.
bool worthMasking(const Path& path) {
    if (!alongAxes(path.elements))
        return true;
    // Cairo strokes lines along the axes as boxes only with miter joins that stay miters,
    // caps that are not round, and a transform without rotation.
    for (const StrokeOutline& o : path.outlines) {
        if (!alongAxes(o.elements) || o.toPath.b != 0 || o.toPath.c != 0 ||
            o.style.join != LineJoin::miter || o.style.miterLimit < std::sqrt(2.0) ||
            o.style.cap == LineCap::round)
            return true;
    }
    return false;
}

// Whether compositing through a kept coverage mask gives exactly what filling the path gives:
// the mask's pixels lie wholly inside one rectangle of a clip made of rectangles, so the clip
// cuts nothing, and the source goes over what is there.
bool maskable(Context* ctx, const PixelBox& box) {
    const GState& s = ctx->state;
    return !s.singular && !s.pathClipped && s.strokeClips.empty() && s.clipAlongAxes &&
           cairo_get_operator(ctx->cr) == CAIRO_OPERATOR_OVER && s.clipX1 <= box.left &&
           s.clipY1 <= box.top && s.clipX2 >= box.right && s.clipY2 >= box.bottom;
}

// Composites the current source through the path's kept coverage mask. False, with nothing
// drawn, where that would not give the same pixels as filling the path.
bool fillThroughMask(Context* ctx, const Path& path, const CoverageMask& mask) {
    if (!mask.surface || !maskable(ctx, mask.box))
        return false;
    const double* c = ctx->state.fill;
    // Cairo fills figures and strokes one outline with its own span renderer; a union of
    // several it paints through a mask of their coverage, as below.
    const bool spans =
        path.outlines.empty() || (path.elements.empty() && path.outlines.size() == 1);
    if (spans && c[3] >= 1) {
        // As cairo turns a colour into a pixel: through 16 bits a channel.
        const auto channel = [](double v) {
            return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5) >> 8;
        };
        const std::uint32_t colour = channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
        if (lerpThroughCoverage(cairo_get_group_target(ctx->cr), mask, colour))
            return true;
    }
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask.surface, 0, 0);
    cairo_restore(cr);
    return true;
}

void paintDevicePath(Context* ctx, const Path& path) {
    if (ctx->state.singular || isEmpty(&path) || missesClip(ctx, reachBounds(path)))
        return;
    useFillColor(ctx);
    if (worthMasking(path)) {
        const CoverageMask mask = coverageMask(path, cairo_get_antialias(ctx->cr));
        const bool drawn = fillThroughMask(ctx, path, mask);
        cairo_surface_destroy(mask.surface);
        if (drawn)
            return;
    }
    throughClips(ctx, 0, [&] { fillDevicePath(ctx->cr, path); });
}

} // namespace

void fillPath(Context* ctx) {
    if (!ctx)
        return;
    drawsAnywhere(ctx);
    paintDevicePath(ctx, ctx->path);
    ctx->path = Path();
}

void fillRect(Context* ctx, Rect rect) {
    if (!ctx)
        return;
    drawsAnywhere(ctx);
    Path device;
    const Transform ctm = getCTM(ctx);
    addRect(&device, &ctm, rect);
    paintDevicePath(ctx, device);
}

bool fillPathWithPixels(Context* ctx, const RenderPixels& render) {
    const Path& path = ctx->path;
    if (!worthMasking(path) || (!path.elements.empty() && !path.outlines.empty()) ||
        path.outlines.size() > 1)
        return false; // rectangles clip cheaply; a mix, or outlines one by one, through groups
    const CoverageMask mask = coverageMask(path, cairo_get_antialias(ctx->cr));
    bool drawn = false;
    if (mask.surface && maskable(ctx, mask.box)) {
        const PixelBox box{std::max(mask.reach.left, 0), std::max(mask.reach.top, 0),
                           std::min(mask.reach.right, ctx->width),
                           std::min(mask.reach.bottom, ctx->height)};
        if (box.right <= box.left || box.bottom <= box.top) {
            drawn = true; // nothing can show
        } else if (cairo_surface_t* pixels = render(box)) {
            // Cairo composites an image through a clip's coverage as a mask does.
            cairo_t* cr = ctx->cr;
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, pixels, 0, 0);
            cairo_mask_surface(cr, mask.surface, 0, 0);
            cairo_restore(cr);
            cairo_surface_destroy(pixels);
            drawn = true;
        }
    }
    cairo_surface_destroy(mask.surface);
    return drawn;
}

} // namespace zel::platform
