/*
 * Collects lines, arcs, curves, ellipses and closed figures in one mutable platform path that this
 * object owns. Lines and curves go on from the path's current point, so the order of the calls
 * decides how segments connect. Transform replaces the path by a mapped one, so a pointer to the
 * earlier platform path must not be kept across it.
 */
#include "zel/gdiplus/GraphicsPath.h"

#include "zel/platform/Path.h"

#include <cmath>

namespace Gdiplus {

namespace {
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
}

GraphicsPath::GraphicsPath() : path_(zel::platform::createMutablePath()) {}

GraphicsPath::~GraphicsPath() {
    zel::platform::release(path_);
}

void GraphicsPath::AddLine(float x1, float y1, float x2, float y2) {
    if (zel::platform::isEmpty(path_)) {
        zel::platform::moveTo(path_, nullptr, x1, y1);
    } else {
        const zel::platform::Point p = zel::platform::currentPoint(path_);
        // A line that starts elsewhere is joined to the last point by a straight segment. After a
        // line to (10, 0), one from (10, 0) to (10, 5) adds one segment, one from (12, 0) to (12,
        // 5) adds two.
        if (!(p.x == x1 && p.y == y1)) // NaN counts as different
            zel::platform::addLineTo(path_, nullptr, x1, y1);
    }
    zel::platform::addLineTo(path_, nullptr, x2, y2);
}

void GraphicsPath::AddArc(float x, float y, float width, float height, float startAngle,
                          float sweepAngle) {
    // With x 10 and width 40 the radius is 20 and the centre 30, so 1 on the unit circle lands at
    // 50.
    const double rx = width / 2.0, ry = height / 2.0;
    // A unit-circle arc, scaled by the radii, then moved to the centre.
    const zel::platform::Transform t = zel::platform::scaled(
        zel::platform::translated(zel::platform::identityTransform(), x + rx, y + ry), rx, ry);
    const double start = startAngle * kRadiansPerDegree;
    const double end = (double(startAngle) + sweepAngle) * kRadiansPerDegree;
    // The sign of the sweep sets the direction: start 0 and sweep -90 give the end -90 and true.
    zel::platform::addArc(path_, &t, 0, 0, 1, start, end, sweepAngle < 0);
}

void GraphicsPath::AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4) {
    // The first point only starts an empty path; otherwise the curve runs on from the current
    // point.
    if (zel::platform::isEmpty(path_))
        zel::platform::moveTo(path_, nullptr, x1, y1);
    zel::platform::addCurveTo(path_, nullptr, x2, y2, x3, y3, x4, y4);
}

void GraphicsPath::AddEllipse(const RectF& rect) {
    zel::platform::addEllipseInRect(path_, nullptr, {{rect.X, rect.Y}, {rect.Width, rect.Height}});
}

void GraphicsPath::CloseFigure() {
    zel::platform::closeSubpath(path_);
}

RectF GraphicsPath::GetBounds() const {
    const zel::platform::Rect box = zel::platform::boundingBox(path_);
    if (zel::platform::isNullRect(box))
        return RectF();
    return RectF(float(box.origin.x), float(box.origin.y), float(box.size.width),
                 float(box.size.height));
}

void GraphicsPath::Transform(const Matrix* matrix) {
    if (!matrix)
        return;
    const zel::platform::Transform t{matrix->a, matrix->b,  matrix->c,
                                     matrix->d, matrix->tx, matrix->ty};
    // The copy is read from the old path, so that one can be released only afterwards.
    zel::platform::Path* mapped = zel::platform::createCopyByTransformingPath(path_, &t);
    zel::platform::release(path_);
    path_ = mapped;
}

GraphicsPath* GraphicsPath::Clone() const {
    return new GraphicsPath(zel::platform::createMutableCopy(path_));
}

} // namespace Gdiplus
