/*
 * Paints a path with a two-colour radial gradient fitted to an ellipse. The constructor takes only
 * the bounding box and its middle from its path, which must not be null and is not needed later.
 * For a fill, the context's coordinates are changed so that the ellipse becomes a unit circle, and
 * then put back.
 */
#include "zel/gdiplus/PathGradientBrush.h"

#include "zel/gdiplus/GraphicsPath.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Gradient.h"
#include "zel/platform/Path.h"

namespace Gdiplus {

PathGradientBrush::PathGradientBrush(const GraphicsPath* path) {
    const zel::platform::Rect box = zel::platform::boundingBox(path->platformPath());
    if (!zel::platform::isNullRect(box)) {
        boundsX = box.origin.x;
        boundsY = box.origin.y;
        boundsWidth = box.size.width;
        boundsHeight = box.size.height;
    }
    center = PointF(static_cast<float>(boundsX + boundsWidth / 2),
                    static_cast<float>(boundsY + boundsHeight / 2));
}

void PathGradientBrush::fill(zel::platform::Context* context,
                             const zel::platform::Path* path) const {
    zel::platform::saveGState(context);
    // The path is added before the coordinates change, so its points are read in the caller's
    // space; added later, it would be moved and stretched like the gradient.
    zel::platform::addPath(context, path);
    const double components[8] = {
        centerColor.red / 255.0,    centerColor.green / 255.0,   centerColor.blue / 255.0,
        centerColor.alpha / 255.0,  surroundColor.red / 255.0,   surroundColor.green / 255.0,
        surroundColor.blue / 255.0, surroundColor.alpha / 255.0,
    };
    zel::platform::ColorSpace* space = zel::platform::createDeviceRGBColorSpace();
    // The centre colour comes first because the gradient starts at the point with radius 0 and
    // ends on the unit circle.
    zel::platform::Gradient* g =
        zel::platform::createGradientWithColorComponents(space, components, nullptr, 2);
    // The ellipse inscribed in the bounds becomes the unit circle.
    const double halfWidth = boundsWidth / 2, halfHeight = boundsHeight / 2;
    zel::platform::translateCTM(context, boundsX + halfWidth, boundsY + halfHeight);
    zel::platform::scaleCTM(context, halfWidth, halfHeight);
    // The centre point in unit-circle terms: boundsX 10, width 40 and center.X 40 give (40 - 10 -
    // 20) / 20 = 0.5, while the middle of the bounds gives 0.
    const zel::platform::Point start{(center.X - boundsX - halfWidth) / halfWidth,
                                     (center.Y - boundsY - halfHeight) / halfHeight};
    zel::platform::fillPathWithRadialGradient(context, g, start, 0, {0, 0}, 1,
                                              zel::platform::kGradientDrawsAfterEnd);
    zel::platform::release(g);
    zel::platform::release(space);
    zel::platform::restoreGState(context);
}

} // namespace Gdiplus
