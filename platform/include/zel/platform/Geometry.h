#pragma once

namespace zel::platform {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    Point origin;
    Size size;
};

// The rectangle that stands for "no area" (an empty path's bounds, an empty clip).
Rect nullRect();
bool isNullRect(const Rect& r);

// Affine transform (a, b, c, d, tx, ty): x' = a x + c y + tx, y' = b x + d y + ty.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

Transform identityTransform();
// Each prepends to t: later points are translated or scaled first, then mapped by t.
Transform translated(const Transform& t, double dx, double dy);
Transform scaled(const Transform& t, double sx, double sy);
// first, then second.
Transform concatenated(const Transform& first, const Transform& second);
Transform inverted(const Transform& t);
Point apply(const Transform& t, Point p);
bool isIdentity(const Transform& t);

} // namespace zel::platform
