/*
 * Replays path records as Cairo calls, to paint them or to measure them. A path is made of filled
 * figures plus stroke outlines, each outline having a transform and a pen of its own. Painting and
 * exact measuring set up an outline with the same two helpers, so the measured bounds belong to
 * the stroke that is painted. reachBounds instead works from the points alone and accepts a larger
 * box.
 */
#include "CairoPath.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zel::platform {

// Adds to whatever path is current, so callers start a new one first. Each point goes through the
// matrix in force when it is added.
void appendElements(cairo_t* cr, const std::vector<PathElement>& elements) {
    for (const PathElement& e : elements) {
        switch (e.kind) {
        case PathElementKind::moveTo:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            break;
        case PathElementKind::lineTo:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            break;
        case PathElementKind::curveTo:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y,
                           e.points[2].x, e.points[2].y);
            break;
        case PathElementKind::close:
            cairo_close_path(cr);
            break;
        }
    }
}

void applyStrokeStyle(cairo_t* cr, const StrokeStyle& style) {
    // Cairo measures the width in the user space in force at the stroke, so the outline's matrix
    // must still be set then.
    cairo_set_line_width(cr, style.width);
    cairo_set_line_cap(cr, style.cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                           : style.cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                          : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, style.join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                            : style.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, style.miterLimit);
}

// Fills a device-space path with the current source: figures by non-zero winding, each
// stroke outline by stroking its path; a mix of them paints their union once.
void fillDevicePath(cairo_t* cr, const Path& path) {
    // Saving does not cover the current path, so a new one is begun explicitly. The identity
    // matrix keeps points already in device space from being transformed again.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    if (path.outlines.empty()) {
        appendElements(cr, path.elements);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    } else if (path.elements.empty() && path.outlines.size() == 1) {
        strokeOutlines(cr, path.outlines);
    } else {
        // Painting figures and strokes one after another would blend their overlap twice: a
        // half-transparent source would cover 0.75 there instead of 0.5. The alpha-only group
        // gathers the union in opaque paint, and the mask then applies the real source once.
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        appendElements(cr, path.elements);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        strokeOutlines(cr, path.outlines);
        // Ending the group brings back the source and operator from before it, so the mask paints
        // with the caller's.
        cairo_pattern_t* mask = cairo_pop_group(cr);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
    }
    cairo_restore(cr);
}

void strokeOutlines(cairo_t* cr, const std::vector<StrokeOutline>& outlines) {
    for (const StrokeOutline& o : outlines) {
        cairo_save(cr);
        cairo_matrix_t m;
        cairo_matrix_init(&m, o.toPath.a, o.toPath.b, o.toPath.c, o.toPath.d, o.toPath.tx,
                          o.toPath.ty);
        // Replaces the current matrix and does not add to it, so the context's device space has to
        // be the outline's path space. The pen is transformed too: under uneven scaling a round
        // pen becomes an ellipse.
        cairo_set_matrix(cr, &m);
        cairo_new_path(cr);
        appendElements(cr, o.elements);
        applyStrokeStyle(cr, o.style);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

namespace {

// The extra reference keeps the surface alive until the context is gone, and dropping it comes
// last.
struct CairoDeleter {
    void operator()(cairo_t* cr) const {
        cairo_surface_t* surface = cairo_get_target(cr);
        cairo_surface_reference(surface);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

} // namespace

// Every caller shares this one context, so each must leave its state and path as it found them.
cairo_t* measuringContext() {
    static std::unique_ptr<cairo_t, CairoDeleter> context = [] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(surface);
        cairo_surface_destroy(surface);
        return std::unique_ptr<cairo_t, CairoDeleter>(cr);
    }();
    return context.get();
}

Rect strokeOutlineBounds(const StrokeOutline& outline) {
    cairo_t* cr = measuringContext();
    cairo_save(cr);
    cairo_matrix_t m;
    cairo_matrix_init(&m, outline.toPath.a, outline.toPath.b, outline.toPath.c, outline.toPath.d,
                      outline.toPath.tx, outline.toPath.ty);
    cairo_set_matrix(cr, &m);
    cairo_new_path(cr);
    appendElements(cr, outline.elements);
    applyStrokeStyle(cr, outline.style);
    double x1, y1, x2, y2;
    cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    // Restoring does not bring back or clear the path, so it is emptied by hand for the next user
    // of the shared context.
    cairo_new_path(cr);
    cairo_restore(cr);
    if (x2 <= x1 && y2 <= y1)
        return nullRect();
    // The extents are in the space before toPath. Any corner can become an extreme once turned:
    // the box from (0, 0) to (2, 1) under (x, y) -> (-y, x) spans x from -1 to 0 and y from 0 to
    // 2. For slanted transforms the result can be larger than the exact bounds.
    const Point corners[4] = {apply(outline.toPath, {x1, y1}), apply(outline.toPath, {x2, y1}),
                              apply(outline.toPath, {x1, y2}), apply(outline.toPath, {x2, y2})};
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect{{minX, minY}, {maxX - minX, maxY - minY}};
}

namespace {

struct Box {
    // Starts inside out, so the first finite point sets all four sides and a box that got no point
    // can be recognised.
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    void include(Point p, double margin) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            margin = INFINITY; // no telling where it reaches
        x1 = std::min(x1, p.x - margin);
        y1 = std::min(y1, p.y - margin);
        x2 = std::max(x2, p.x + margin);
        y2 = std::max(y2, p.y + margin);
    }
};

// Every point of the elements (a curve lies inside its control points' hull).
template <typename Include> void eachPoint(const std::vector<PathElement>& elements, Include f) {
    for (const PathElement& e : elements) {
        // The counts are how many entries of `points` each kind uses; closing a figure adds no
        // point.
        const int n = e.kind == PathElementKind::curveTo ? 3
                      : e.kind == PathElementKind::close ? 0
                                                         : 1;
        for (int i = 0; i < n; ++i)
            f(e.points[i]);
    }
}

} // namespace

Rect reachBounds(const Path& path) {
    Box box;
    constexpr double kAntialias = 1; // a pixel of coverage around every edge
    eachPoint(path.elements, [&](Point p) { box.include(p, kAntialias); });
    for (const StrokeOutline& o : path.outlines) {
        // Miter joins reach out miterLimit half widths, square caps sqrt 2; the transform
        // stretches no distance by more than its Frobenius norm.
        const Transform& t = o.toPath;
        const double stretch = std::sqrt(t.a * t.a + t.b * t.b + t.c * t.c + t.d * t.d);
        // Width 2, miter limit 10 and a uniform scale of 3 give a stretch of about 4.24 and a
        // reach of about 42.4. The true reach is at most 30, so the box errs on the large side.
        const double reach =
            o.style.width / 2 * std::max({o.style.miterLimit, std::sqrt(2.0), 1.0}) * stretch;
        // A reach that overflows or is NaN makes the box unbounded instead of too small.
        const double margin = std::isfinite(reach) ? reach + kAntialias : INFINITY;
        eachPoint(o.elements, [&](Point p) { box.include(apply(t, p), margin); });
    }
    // With no points the box is still inside out and gives null. A lone figure point at (5, 5)
    // gives a box from 4 to 6 each way.
    if (!(box.x2 >= box.x1 && box.y2 >= box.y1))
        return nullRect();
    return Rect{{box.x1, box.y1}, {box.x2 - box.x1, box.y2 - box.y1}};
}

} // namespace zel::platform
