/*
 * Runs a drawing context on top of a cairo context, with the graphics state split between the two.
 * Matrix, clip, antialiasing and operator live in cairo, while fill colour, line style,
 * stroke-outline clips and a device-space copy of the rectangle clip live in the context's own
 * state, so saving and restoring must move both stacks together. Path points are turned into
 * device space as they are added, and calls that answer in user space go back through the inverse
 * of the current matrix. Clips to stroked outlines are only recorded here and take effect when
 * something is drawn.
 */
#include "CairoPath.h"
#include "ColorRecord.h"
#include "ContextRecord.h"

#include <algorithm>
#include <cmath>

namespace zel::platform {

namespace {

cairo_matrix_t toCairo(const Transform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// Cairo's xx, yx, xy, yy are a, b, c, d in that order, so xy belongs to c and not to b.
Transform fromCairo(const cairo_matrix_t& m) {
    return Transform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// A scale by 0 on either axis gives a zero determinant. The translation is tested on its own
// because it plays no part in the determinant.
bool invertible(const Transform& t) {
    const double det = t.a * t.d - t.b * t.c;
    return det != 0 && std::isfinite(det) && std::isfinite(t.tx) && std::isfinite(t.ty);
}

// Whether nothing of a device-space box can show through the clip.
bool missesClipExtents(cairo_t* cr, const Rect& box) {
    double x1, y1, x2, y2;
    // Cairo reports extents in user space, so the matrix is set to identity for the measurement
    // and then put back.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    // Comparisons with NaN are false: such a box is drawn.
    return box.origin.x >= x2 || box.origin.y >= y2 || box.origin.x + box.size.width <= x1 ||
           box.origin.y + box.size.height <= y1;
}

void setCTM(Context* ctx, const Transform& t) {
    // A matrix without an inverse would put the cairo context into a lasting error state. It is
    // kept aside instead, cairo holds on to its last usable one, and getCTM answers with the
    // stored one. In this code only restoreGState leaves the singular state again.
    if (!invertible(t)) {
        ctx->state.singular = true;
        ctx->state.singularCTM = t;
        return;
    }
    const cairo_matrix_t m = toCairo(t);
    cairo_set_matrix(ctx->cr, &m);
}

// Whether a device-space rectangle holds every pixel of an image target: cairo lists the clip of
// an unclipped context as its target's extents, which cut nothing.
bool coversTarget(cairo_t* cr, const cairo_rectangle_t& r) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    // With an offset of -10, a target 100 pixels wide spans device columns 10 to 110, and the
    // rectangle must reach both ends.
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    // The target's pixel (0, 0) lies at minus its device offset.
    return r.x <= -ox && r.y <= -oy &&
           r.x + r.width >= cairo_image_surface_get_width(target) - ox &&
           r.y + r.height >= cairo_image_surface_get_height(target) - oy;
}

// The clip the cairo context already has becomes the state's own: the shortcuts that write
// pixels themselves trust the state's copy of the clip. One rectangle is kept as such; anything
// else counts as a path, which no shortcut writes through.
void takeClipOf(Context* ctx) {
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* rects = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    GState& s = ctx->state;
    // Cairo also returns a failure status when the clip cannot be expressed as rectangles, so an
    // error is handled like a path.
    if (rects->status != CAIRO_STATUS_SUCCESS || rects->num_rectangles > 1) {
        s.pathClipped = true;
    } else if (rects->num_rectangles == 0) {
        s.clipX1 = s.clipY1 = s.clipX2 = s.clipY2 = 0; // everything clipped away
    } else if (const cairo_rectangle_t& r = rects->rectangles[0]; !coversTarget(cr, r)) {
        // Reached only when the rectangle really cuts the target; otherwise the bounds stay
        // infinite.
        s.clipX1 = r.x;
        s.clipY1 = r.y;
        s.clipX2 = r.x + r.width;
        s.clipY2 = r.y + r.height;
    }
    cairo_rectangle_list_destroy(rects);
}

} // namespace

Context* createContextForCairo(cairo_t* cr, int width, int height) {
    Context* ctx = new Context();
    // The context holds its own references to the cairo context and its target. takeClipOf reads
    // `cr` and writes the state, so it has to come after this.
    ctx->cr = cairo_reference(cr);
    ctx->surface = cairo_surface_reference(cairo_get_target(cr));
    ctx->width = width;
    ctx->height = height;
    ctx->textMatrix = identityTransform();
    ctx->changedRowsKnown = true; // nothing drawn yet
    takeClipOf(ctx);
    return ctx;
}

void saveGState(Context* ctx) {
    if (!ctx)
        return;
    // The two pushes belong together. The path, text matrix and text position are not part of the
    // state and survive a restore.
    ctx->saved.push_back(ctx->state);
    cairo_save(ctx->cr);
}

void restoreGState(Context* ctx) {
    // An unmatched restore stops here, since cairo_restore without a save would put cairo into an
    // error state.
    if (!ctx || ctx->saved.empty())
        return;
    ctx->state = std::move(ctx->saved.back());
    ctx->saved.pop_back();
    cairo_restore(ctx->cr);
}

Transform getCTM(const Context* ctx) {
    if (!ctx)
        return identityTransform();
    if (ctx->state.singular)
        return ctx->state.singularCTM;
    cairo_matrix_t m;
    cairo_get_matrix(ctx->cr, &m);
    return fromCairo(m);
}

void concatCTM(Context* ctx, const Transform& t) {
    if (ctx)
        setCTM(ctx, concatenated(t, getCTM(ctx)));
}

void translateCTM(Context* ctx, double dx, double dy) {
    concatCTM(ctx, Transform{1, 0, 0, 1, dx, dy});
}

void scaleCTM(Context* ctx, double sx, double sy) {
    concatCTM(ctx, Transform{sx, 0, 0, sy, 0, 0});
}

void setShouldAntialias(Context* ctx, bool antialias) {
    if (ctx)
        cairo_set_antialias(ctx->cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void setBlendMode(Context* ctx, BlendMode mode) {
    // Copy replaces the destination, alpha included; any other mode composites over it.
    if (ctx)
        cairo_set_operator(ctx->cr,
                           mode == BlendMode::copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void clipToRect(Context* ctx, Rect r) {
    // Nothing is drawn under a singular transform, and cairo still holds an older matrix that
    // would put the rectangle in the wrong place.
    if (!ctx || ctx->state.singular)
        return;
    const bool finite = std::isfinite(r.origin.x) && std::isfinite(r.origin.y) &&
                        std::isfinite(r.size.width) && std::isfinite(r.size.height);
    cairo_new_path(ctx->cr);
    if (finite)
        cairo_rectangle(ctx->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(ctx->cr); // a non-finite rectangle clips everything away
    GState& s = ctx->state;
    const Transform t = getCTM(ctx);
    // Cairo's clip is already narrowed; this keeps the state's device-space copy in step. A
    // negative scale swaps the corners, hence the min and max: with d = -1 and ty = 100, y from 10
    // to 30 maps to 90 and 70, so the clip becomes 70 to 90. A rotation or skew cannot be tracked
    // this way and gives up the copy.
    if (finite && t.b == 0 && t.c == 0) {
        const Point a = apply(t, r.origin);
        const Point b = apply(t, {r.origin.x + r.size.width, r.origin.y + r.size.height});
        s.clipX1 = std::max(s.clipX1, std::min(a.x, b.x));
        s.clipY1 = std::max(s.clipY1, std::min(a.y, b.y));
        s.clipX2 = std::min(s.clipX2, std::max(a.x, b.x));
        s.clipY2 = std::min(s.clipY2, std::max(a.y, b.y));
    } else {
        s.clipAlongAxes = false;
    }
}

void clip(Context* ctx) {
    if (!ctx)
        return;
    if (!ctx->state.singular) {
        // Stroke outlines are not handed to cairo as a clip; throughClips later paints the drawing
        // through each of them.
        if (!ctx->path.outlines.empty())
            ctx->state.strokeClips.push_back(ctx->path.outlines);
        // A wholly empty path must get in here, because clipping to it hides everything. A path of
        // outlines alone must not, as its empty element list would do the same.
        if (!ctx->path.elements.empty() || ctx->path.outlines.empty()) {
            cairo_t* cr = ctx->cr;
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            appendElements(cr, ctx->path.elements);
            cairo_restore(cr); // the path survives restore; the clip is taken in device space
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
            ctx->state.pathClipped = true;
        }
    }
    // The path is used up even when the transform is singular and no clip was taken.
    ctx->path = Path();
}

bool strokeClipBounds(const Context* ctx, double& x1, double& y1, double& x2, double& y2) {
    // Starting from the infinite plane lets each outline's box narrow the result, and with no
    // stroke clips the answer is true with infinite bounds.
    x1 = y1 = -INFINITY;
    x2 = y2 = INFINITY;
    for (const auto& outlines : ctx->state.strokeClips) {
        Path p;
        p.outlines = outlines;
        const Rect r = boundingBox(&p);
        if (isNullRect(r))
            return false;
        x1 = std::max(x1, r.origin.x);
        y1 = std::max(y1, r.origin.y);
        x2 = std::min(x2, r.origin.x + r.size.width);
        y2 = std::min(y2, r.origin.y + r.size.height);
    }
    return x2 > x1 && y2 > y1;
}

// Needs at least one stroke clip, since the bounds are infinite without one. The narrowed clip
// outlasts this call, so the caller must wrap it in a cairo save and restore as throughClips does.
void clipToStrokeClipBounds(Context* ctx) {
    double x1, y1, x2, y2;
    const bool reaches = strokeClipBounds(ctx, x1, y1, x2, y2);
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    if (reaches) {
        // Rounded outwards with a spare pixel on each side: 2.4 to 7.2 becomes 1 to 9. When the
        // clips reach nothing, the path stays empty and the clip shuts everything out.
        const double left = std::floor(x1) - 1, top = std::floor(y1) - 1;
        cairo_rectangle(cr, left, top, std::ceil(x2) + 1 - left, std::ceil(y2) + 1 - top);
    }
    cairo_restore(cr); // the path survives restore; the clip is taken in device space
    cairo_clip(cr);
}

Rect clipBoundingBox(const Context* ctx) {
    if (!ctx)
        return nullRect();
    double x1, y1, x2, y2;
    cairo_clip_extents(ctx->cr, &x1, &y1, &x2, &y2);
    // Cairo's extents are already in user space, but stroke clips are kept in device space. Each
    // one's box is mapped back as four corners and boxed again, so under a rotation the result can
    // be larger than the true clip.
    const Transform toUser = inverted(getCTM(ctx));
    for (const auto& outlines : ctx->state.strokeClips) {
        Path p;
        p.outlines = outlines;
        const Rect device = boundingBox(&p);
        if (isNullRect(device))
            return Rect{};
        Path corners;
        addRect(&corners, &toUser, device);
        const Rect user = boundingBox(&corners);
        x1 = std::max(x1, user.origin.x);
        y1 = std::max(y1, user.origin.y);
        x2 = std::min(x2, user.origin.x + user.size.width);
        y2 = std::min(y2, user.origin.y + user.size.height);
    }
    if (x2 <= x1 || y2 <= y1)
        return Rect{};
    return Rect{{x1, y1}, {x2 - x1, y2 - y1}};
}

bool missesClip(Context* ctx, const Rect& deviceBox) {
    return !isNullRect(deviceBox) && missesClipExtents(ctx->cr, deviceBox);
}

void beginPath(Context* ctx) {
    if (ctx)
        ctx->path = Path();
}

void addPath(Context* ctx, const Path* path) {
    if (!ctx || !path)
        return;
    // Points are fixed in device space at this moment; a later change of the matrix does not move
    // them.
    const Transform ctm = getCTM(ctx);
    addPath(&ctx->path, &ctm, path);
}

void replacePathWithStrokedPath(Context* ctx) {
    if (!ctx || ctx->path.elements.empty())
        return;
    // The pen is shaped in user space, so the elements go back there and the matrix travels with
    // them; an uneven scale then still gives uneven line widths. The line style is copied too, so
    // later changes to it do not affect this outline.
    const Transform ctm = getCTM(ctx);
    const Transform toUser = inverted(ctm);
    Path* user = createCopyByTransformingPath(&ctx->path, &toUser);
    StrokeOutline outline{user->elements, ctx->state.line, ctm};
    release(user);
    ctx->path = Path();
    ctx->path.outlines.push_back(std::move(outline));
}

Path* copyPath(const Context* ctx) {
    if (!ctx)
        return createMutablePath();
    const Transform toUser = inverted(getCTM(ctx));
    return createCopyByTransformingPath(&ctx->path, &toUser);
}

void setLineWidth(Context* ctx, double width) {
    // Zero is accepted; a negative or non-finite width becomes 1.
    if (ctx)
        ctx->state.line.width = std::isfinite(width) && width >= 0 ? width : 1;
}

void setLineCap(Context* ctx, LineCap cap) {
    if (ctx)
        ctx->state.line.cap = cap;
}

void setLineJoin(Context* ctx, LineJoin join) {
    if (ctx)
        ctx->state.line.join = join;
}

void setMiterLimit(Context* ctx, double limit) {
    // Unlike the line width, a bad limit is ignored and the earlier one stays.
    if (ctx && std::isfinite(limit) && limit >= 1)
        ctx->state.line.miterLimit = limit;
}

void setFillColor(Context* ctx, const Color* color) {
    // A null colour sets opaque black.
    if (ctx)
        colorComponents(color, ctx->state.fill);
}

void useFillColor(Context* ctx) {
    // Setting the fill colour only changes the state, so this must run before cairo paints with
    // it.
    const double* c = ctx->state.fill;
    cairo_set_source_rgba(ctx->cr, c[0], c[1], c[2], c[3]);
}

void setTextMatrix(Context* ctx, const Transform& matrix) {
    if (ctx)
        ctx->textMatrix = matrix;
}

Transform textMatrix(const Context* ctx) {
    return ctx ? ctx->textMatrix : identityTransform();
}

void setTextPosition(Context* ctx, double x, double y) {
    if (ctx)
        ctx->textPosition = Point{x, y};
}

Point textPosition(const Context* ctx) {
    return ctx ? ctx->textPosition : Point{};
}

} // namespace zel::platform
