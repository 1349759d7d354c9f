#pragma once

#include "zel/gdiplus/Brush.h"
#include "zel/gdiplus/Geometry.h"

namespace Gdiplus {

class GraphicsPath;

// A radial blend from the centre colour at the centre point to the surround colour on the
// ellipse inscribed in the bounds of the path it was made from, and beyond it.
class PathGradientBrush : public Brush {
public:
    explicit PathGradientBrush(const GraphicsPath* path);
    void SetCenterPoint(PointF point) { center = point; }
    void SetCenterColor(Color color) { centerColor = color; }
    void SetSurroundColor(Color color) { surroundColor = color; }
    void fill(zel::platform::Context* context, const zel::platform::Path* path) const override;

    double boundsX = 0, boundsY = 0, boundsWidth = 0, boundsHeight = 0;
    PointF center; // the middle of the bounds until set
    Color centerColor;
    Color surroundColor;
};

} // namespace Gdiplus
