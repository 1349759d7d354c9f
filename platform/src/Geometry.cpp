/*
 * Affine transforms and the null rectangle as plain value arithmetic, with no shared state. Points
 * are row vectors, so in a product the left transform acts first; translated and scaled rely on
 * that order.
 */
#include "zel/platform/Geometry.h"

#include <cmath>
#include <limits>

namespace zel::platform {

Rect nullRect() {
    const double inf = std::numeric_limits<double>::infinity();
    return Rect{{inf, inf}, {0, 0}};
}

// One infinite coordinate of either sign is enough; the size is not looked at.
bool isNullRect(const Rect& r) {
    return std::isinf(r.origin.x) || std::isinf(r.origin.y);
}

Transform identityTransform() {
    return Transform{};
}

Transform concatenated(const Transform& m, const Transform& n) {
    return Transform{m.a * n.a + m.b * n.c,          m.a * n.b + m.b * n.d,
                     m.c * n.a + m.d * n.c,          m.c * n.b + m.d * n.d,
                     m.tx * n.a + m.ty * n.c + n.tx, m.tx * n.b + m.ty * n.d + n.ty};
}

// The shift happens before t, in t's own units: if t scales by 2, a dx of 5 moves the result by
// 10.
Transform translated(const Transform& t, double dx, double dy) {
    return concatenated(Transform{1, 0, 0, 1, dx, dy}, t);
}

Transform scaled(const Transform& t, double sx, double sy) {
    return concatenated(Transform{sx, 0, 0, sy, 0, 0}, t);
}

Transform inverted(const Transform& t) {
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0 || !std::isfinite(det))
        return t; // a singular transform has no inverse; hand it back unchanged
    const double ia = t.d / det, ib = -t.b / det, ic = -t.c / det, id = t.a / det;
    return Transform{ia, ib, ic, id, -(t.tx * ia + t.ty * ic), -(t.tx * ib + t.ty * id)};
}

Point apply(const Transform& t, Point p) {
    return Point{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// Compared exactly, so a transform that is off by rounding does not count.
bool isIdentity(const Transform& t) {
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
}

} // namespace zel::platform
