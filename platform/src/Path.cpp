/*
 * Builds and measures paths kept as a flat list of move, line, curve and close elements, with
 * stroke outlines held beside them. Rectangles, arcs and ellipses are broken down into those
 * elements, while append keeps the subpath's start and the current-point flag in step with the
 * list. Transforms are applied as points are added, so stored coordinates are already in the
 * path's space. Lines and curves need a current point, so a moveTo, an arc or a closed shape has
 * to come first. The create functions hand out new paths that the caller ends with release.
 */
#include "CairoPath.h"
#include "PathRecord.h"

#include <algorithm>
#include <cmath>

namespace zel::platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

Point mapped(const Transform* t, double x, double y) {
    return t ? apply(*t, {x, y}) : Point{x, y};
}

// Readers pick points by kind: a curve ends at points[2], a move or line at points[0], and the
// rest are ignored. Lines and curves leave subpathStart alone, so a later close still returns to
// where the subpath began.
void append(Path* path, PathElementKind kind, Point p0, Point p1 = {}, Point p2 = {}) {
    PathElement e;
    e.kind = kind;
    e.points[0] = p0;
    e.points[1] = p1;
    e.points[2] = p2;
    path->elements.push_back(e);
    if (kind == PathElementKind::moveTo)
        path->subpathStart = p0;
    path->hasCurrentPoint = true;
}

// Grows [lo, hi] by the extremes of one coordinate of a cubic curve.
void includeCubicExtremes(double p0, double p1, double p2, double p3, double& lo, double& hi) {
    // A third of the derivative is a*t*t + b*t + c, and the coordinate turns at its roots. For 0,
    // 1, 1, 0 this gives a = 0, b = -2, c = 1, a root at 0.5 and the value 0.75, though the
    // control points reach 1.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    double roots[2];
    int count = 0;
    // The quadratic formula would divide by a vanishing a, so the linear equation is solved
    // instead; with b gone too there is no turning point.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12)
            roots[count++] = -c / b;
    } else {
        const double disc = b * b - 4 * a * c;
        if (disc >= 0) {
            const double s = std::sqrt(disc);
            roots[count++] = (-b + s) / (2 * a);
            roots[count++] = (-b - s) / (2 * a);
        }
    }
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        // Roots outside the open range lie off the drawn piece. The end points are left to the
        // caller to include.
        if (t > 0 && t < 1) {
            const double u = 1 - t;
            const double v =
                u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
}

} // namespace

Path* createMutablePath() {
    return new Path();
}

Path* createPathWithRect(Rect rect, const Transform* transform) {
    Path* path = createMutablePath();
    addRect(path, transform, rect);
    return path;
}

Path* createPathWithEllipseInRect(Rect rect, const Transform* transform) {
    Path* path = createMutablePath();
    addEllipseInRect(path, transform, rect);
    return path;
}

Path* createMutableCopy(const Path* path) {
    return path ? new Path(*path) : createMutablePath();
}

// The result is always a new path, an empty one for a null source, so the caller can release it
// without touching the source.
Path* createCopyByTransformingPath(const Path* path, const Transform* transform) {
    Path* copy = createMutableCopy(path);
    if (!transform)
        return copy;
    for (PathElement& e : copy->elements)
        for (Point& p : e.points)
            p = apply(*transform, p);
    copy->subpathStart = apply(*transform, copy->subpathStart);
    // The outline's own map runs first and the new one after it. The style is unchanged, so a
    // scale by 2 also doubles the width of the mapped stroke.
    for (StrokeOutline& o : copy->outlines)
        o.toPath = concatenated(o.toPath, *transform);
    return copy;
}

void release(Path* path) {
    delete path;
}

void moveTo(Path* path, const Transform* transform, double x, double y) {
    if (path)
        append(path, PathElementKind::moveTo, mapped(transform, x, y));
}

// Without a current point the line is dropped, not turned into a moveTo. After a close the flag is
// still set, so a line may follow directly.
void addLineTo(Path* path, const Transform* transform, double x, double y) {
    if (path && path->hasCurrentPoint)
        append(path, PathElementKind::lineTo, mapped(transform, x, y));
}

void addCurveTo(Path* path, const Transform* transform, double cp1x, double cp1y, double cp2x,
                double cp2y, double x, double y) {
    if (path && path->hasCurrentPoint)
        append(path, PathElementKind::curveTo, mapped(transform, cp1x, cp1y),
               mapped(transform, cp2x, cp2y), mapped(transform, x, y));
}

// Joins the arc to an existing current point with a line, or starts a subpath at its first point,
// then adds one cubic curve for each quarter turn or remaining part. Angles are in radians on a
// unit circle, which a single matrix scales, places and transforms.
void addArc(Path* path, const Transform* transform, double x, double y, double radius,
            double startAngle, double endAngle, bool clockwise) {
    if (!path)
        return;
    double sweep = endAngle - startAngle;
    if (!std::isfinite(sweep))
        sweep = 0;
    // Like the replaced service: the arc runs the given way round, at most one full turn.
    if (!clockwise && sweep < 0)
        sweep = std::fmod(sweep, 2 * kPi) + 2 * kPi;
    else if (clockwise && sweep > 0)
        sweep = std::fmod(sweep, 2 * kPi) - 2 * kPi;
    // Cuts a sweep that already runs the right way, such as 5*pi to 2*pi. One that ran against it
    // was wrapped above: 0 to -pi/2 with clockwise false became 3*pi/2.
    sweep = std::clamp(sweep, -2 * kPi, 2 * kPi);

    Transform unit{radius, 0, 0, radius, x, y};
    if (transform)
        unit = concatenated(unit, *transform);

    const Point start = apply(unit, {std::cos(startAngle), std::sin(startAngle)});
    if (path->hasCurrentPoint)
        append(path, PathElementKind::lineTo, start);
    else
        append(path, PathElementKind::moveTo, start);

    // The small allowance keeps rounding from adding a piece when a quarter turn comes out a hair
    // too long. At least one piece is needed, or a zero sweep would divide by zero below.
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / pieces;
    // Handle length that makes a cubic follow a unit arc of this angle, about 0.5523 for a quarter
    // turn. A negative step makes it negative, which points the handles the other way.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double t0 = startAngle;
    for (int i = 0; i < pieces; ++i) {
        // The last piece takes its end from the whole sweep, so errors of the added steps do not
        // pile up there.
        const double t1 = (i + 1 == pieces) ? startAngle + sweep : t0 + step;
        const double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
        append(path, PathElementKind::curveTo, apply(unit, {c0 - k * s0, s0 + k * c0}),
               apply(unit, {c1 + k * s1, s1 - k * c1}), apply(unit, {c1, s1}));
        t0 = t1;
    }
}

// A negative width or height is not normalized; one of them alone reverses the winding.
void addRect(Path* path, const Transform* transform, Rect rect) {
    if (!path)
        return;
    const double x0 = rect.origin.x, y0 = rect.origin.y;
    const double x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    append(path, PathElementKind::moveTo, mapped(transform, x0, y0));
    append(path, PathElementKind::lineTo, mapped(transform, x1, y0));
    append(path, PathElementKind::lineTo, mapped(transform, x1, y1));
    append(path, PathElementKind::lineTo, mapped(transform, x0, y1));
    closeSubpath(path);
}

// Draws a unit circle through a matrix that stretches it over the rectangle: 40 by 20 at (10, 20)
// gives radii 20 and 10 around (30, 30).
void addEllipseInRect(Path* path, const Transform* transform, Rect rect) {
    if (!path)
        return;
    const double rx = rect.size.width / 2, ry = rect.size.height / 2;
    Transform t{rx, 0, 0, ry, rect.origin.x + rx, rect.origin.y + ry};
    if (transform)
        t = concatenated(t, *transform);
    const bool had = path->hasCurrentPoint;
    path->hasCurrentPoint = false; // the ellipse is a figure of its own, no joining line
    addArc(path, &t, 0, 0, 1, 0, 2 * kPi, false);
    if (!path->hasCurrentPoint)
        path->hasCurrentPoint = had;
    closeSubpath(path);
}

void addPath(Path* path, const Transform* transform, const Path* other) {
    if (!path || !other)
        return;
    // Working from a copy lets a path be added to itself, since the vector being grown is never
    // the one being read.
    Path* copy = createCopyByTransformingPath(other, transform);
    // The last moveTo wins, because a close added later must return to it.
    for (const PathElement& e : copy->elements)
        if (e.kind == PathElementKind::moveTo)
            path->subpathStart = e.points[0];
    // Into an empty path (the usual case: a context's path after it was drawn) the copy's
    // elements move whole instead of growing the vector one by one.
    if (path->elements.empty())
        path->elements.swap(copy->elements);
    else
        path->elements.insert(path->elements.end(), copy->elements.begin(), copy->elements.end());
    if (copy->hasCurrentPoint)
        path->hasCurrentPoint = true;
    path->outlines.insert(path->outlines.end(), copy->outlines.begin(), copy->outlines.end());
    release(copy);
}

// An empty path or a second close in a row adds nothing. The current point survives, now at the
// subpath's start.
void closeSubpath(Path* path) {
    if (!path || path->elements.empty() || path->elements.back().kind == PathElementKind::close)
        return;
    PathElement e;
    e.kind = PathElementKind::close;
    path->elements.push_back(e);
}

bool isEmpty(const Path* path) {
    return !path || (path->elements.empty() && path->outlines.empty());
}

Point currentPoint(const Path* path) {
    if (!path || path->elements.empty())
        return Point{};
    const PathElement& last = path->elements.back();
    switch (last.kind) {
    case PathElementKind::moveTo:
    case PathElementKind::lineTo:
        return last.points[0];
    case PathElementKind::curveTo:
        return last.points[2];
    case PathElementKind::close:
        break;
    }
    // Reached after a close, when the pen is back where the subpath began.
    return path->subpathStart;
}

// Takes end points and the turning points of curves, so the box hugs the curve and not its control
// points.
Rect boundingBox(const Path* path) {
    if (isEmpty(path))
        return nullRect();
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    auto include = [&](Point p) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    // A curve element does not store its own start, so current carries it from the element before.
    Point current{}, start{};
    for (const PathElement& e : path->elements) {
        switch (e.kind) {
        case PathElementKind::moveTo:
            start = e.points[0];
            [[fallthrough]];
        case PathElementKind::lineTo:
            include(e.points[0]);
            current = e.points[0];
            break;
        case PathElementKind::curveTo:
            include(e.points[2]);
            includeCubicExtremes(current.x, e.points[0].x, e.points[1].x, e.points[2].x, minX,
                                 maxX);
            includeCubicExtremes(current.y, e.points[0].y, e.points[1].y, e.points[2].y, minY,
                                 maxY);
            current = e.points[2];
            break;
        case PathElementKind::close:
            current = start;
            break;
        }
    }
    for (const StrokeOutline& o : path->outlines) {
        const Rect r = strokeOutlineBounds(o);
        if (!isNullRect(r)) {
            include(r.origin);
            include({r.origin.x + r.size.width, r.origin.y + r.size.height});
        }
    }
    // The limits still stand at their infinities when nothing was included, as when the outlines'
    // bounds are all null.
    if (minX > maxX)
        return nullRect();
    return Rect{{minX, minY}, {maxX - minX, maxY - minY}};
}

std::vector<PathElement> pathElements(const Path* path) {
    return path ? path->elements : std::vector<PathElement>{};
}

bool isStrokeOutline(const Path* path) {
    return path && !path->outlines.empty();
}

} // namespace zel::platform
