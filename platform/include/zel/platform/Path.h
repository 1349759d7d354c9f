#pragma once

#include "zel/platform/Geometry.h"

#include <vector>

namespace zel::platform {

// A path record: figures of moves, straight lines, cubic curves and closes, in doubles.
// A path made by replacePathWithStrokedPath is a stroke outline: it keeps the stroked
// path and the pen, and painting it strokes that path, so a translucent paint covers a
// self-crossing stroke with one uniform alpha. Every create call is matched by release.
struct Path;

enum class PathElementKind { moveTo, lineTo, curveTo, close };

struct PathElement {
    PathElementKind kind = PathElementKind::moveTo;
    Point points[3] = {}; // moveTo, lineTo: points[0]; curveTo: control, control, end
};

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double width = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miterLimit = 10;
};

// `transform` may be null (identity) wherever it appears.
Path* createMutablePath();
Path* createPathWithRect(Rect rect, const Transform* transform);
Path* createPathWithEllipseInRect(Rect rect, const Transform* transform);
Path* createMutableCopy(const Path* path);
Path* createCopyByTransformingPath(const Path* path, const Transform* transform);
void release(Path* path);

void moveTo(Path* path, const Transform* transform, double x, double y);
// Without a current point a line or curve adds nothing.
void addLineTo(Path* path, const Transform* transform, double x, double y);
void addCurveTo(Path* path, const Transform* transform, double cp1x, double cp1y, double cp2x,
                double cp2y, double x, double y);
// A circular arc around (x, y) from startAngle to endAngle (radians); clockwise means the
// angle decreases (clockwise in a y-up space). A straight line joins the current point to
// the arc's start; an empty path starts a figure there. The whole arc goes through transform.
void addArc(Path* path, const Transform* transform, double x, double y, double radius,
            double startAngle, double endAngle, bool clockwise);
void addRect(Path* path, const Transform* transform, Rect rect);
void addEllipseInRect(Path* path, const Transform* transform, Rect rect);
void addPath(Path* path, const Transform* transform, const Path* other);
void closeSubpath(Path* path);

bool isEmpty(const Path* path);
// The end of the last element; (0, 0) for an empty path.
Point currentPoint(const Path* path);
// The tight bounds of the geometry (curve extremes, not control points); nullRect() when
// empty. For a stroke outline, the bounds of the stroked area.
Rect boundingBox(const Path* path);

// The path's own figures (for a stroke outline, those added after it, if any).
std::vector<PathElement> pathElements(const Path* path);
bool isStrokeOutline(const Path* path);

} // namespace zel::platform
