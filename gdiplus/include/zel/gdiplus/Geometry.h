#pragma once

namespace Gdiplus {

struct PointF {
    float X = 0;
    float Y = 0;
    PointF() = default;
    PointF(float x, float y) : X(x), Y(y) {}
};

// Covers X..X+Width by Y..Y+Height.
struct RectF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
    RectF() = default;
    RectF(float x, float y, float width, float height) : X(x), Y(y), Width(width), Height(height) {}
};

// A 2-D affine transform laid out as the platform's: x' = a x + c y + tx, y' = b x + d y + ty.
class Matrix {
public:
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Matrix() = default;
    Matrix(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    // Prepends: later points are translated first, then mapped by the rest.
    void Translate(double dx, double dy) {
        tx += a * dx + c * dy;
        ty += b * dx + d * dy;
    }
};

// The save depth returned by Graphics::Save.
using GraphicsState = unsigned;

} // namespace Gdiplus
