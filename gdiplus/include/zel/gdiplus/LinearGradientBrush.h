#pragma once

#include "zel/gdiplus/Brush.h"
#include "zel/gdiplus/Geometry.h"

#include <vector>

namespace zel::platform {
struct Gradient;
}

namespace Gdiplus {

// Colour stops along the axis from point1 to point2, extended past both ends.
class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(PointF point1, PointF point2, Color color1, Color color2);
    ~LinearGradientBrush() override;
    // Replaces the stops by the first `count` colours and positions (0 to 1, ascending).
    void SetInterpolationColors(const Color* colors, const float* positions, int count);
    // A new platform gradient of the stops; the caller releases it.
    zel::platform::Gradient* gradient() const;
    void fill(zel::platform::Context* context, const zel::platform::Path* path) const override;

    PointF point1, point2;
    std::vector<Color> colors;
    std::vector<float> positions; // as many as colors
};

} // namespace Gdiplus
