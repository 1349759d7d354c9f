/*
 * Keeps colour stops in two parallel vectors and builds a platform gradient from them for each
 * fill. The fill adds the path to the context and paints the gradient through it from the first
 * point to the second, with flags that carry the painting on past both. As nothing is cached, a
 * change to the stops or points shows in the next fill.
 */
#include "zel/gdiplus/LinearGradientBrush.h"

#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Gradient.h"

#include <algorithm>

namespace Gdiplus {

LinearGradientBrush::LinearGradientBrush(PointF p1, PointF p2, Color color1, Color color2)
    : point1(p1), point2(p2), colors{color1, color2}, positions{0.0f, 1.0f} {}

// Members go in reverse order: the positions first, then the colours.
LinearGradientBrush::~LinearGradientBrush() = default;

void LinearGradientBrush::SetInterpolationColors(const Color* newColors, const float* newPositions,
                                                 int count) {
    // A null array or a count of zero or less makes n 0, which empties both vectors. The values
    // are copied, so the caller's arrays are not needed afterwards.
    const std::size_t n = count > 0 && newColors && newPositions ? std::size_t(count) : 0;
    colors.assign(newColors, newColors + n);
    positions.assign(newPositions, newPositions + n);
}

zel::platform::Gradient* LinearGradientBrush::gradient() const {
    // Both vectors are public and may differ in length; the shorter one decides, so 3 colours with
    // 2 positions give 2 stops.
    const std::size_t n = std::min(colors.size(), positions.size());
    std::vector<double> components;
    std::vector<double> locations;
    components.reserve(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        // Four numbers per stop, packed in a row: the second stop's red is at index 4.
        components.insert(components.end(), {colors[i].red / 255.0, colors[i].green / 255.0,
                                             colors[i].blue / 255.0, colors[i].alpha / 255.0});
        locations.push_back(positions[i]);
    }
    zel::platform::ColorSpace* space = zel::platform::createDeviceRGBColorSpace();
    zel::platform::Gradient* made = zel::platform::createGradientWithColorComponents(
        space, components.data(), locations.data(), n);
    zel::platform::release(space);
    return made;
}

void LinearGradientBrush::fill(zel::platform::Context* context,
                               const zel::platform::Path* path) const {
    zel::platform::addPath(context, path);
    zel::platform::Gradient* g = gradient();
    zel::platform::fillPathWithLinearGradient(
        context, g, {point1.X, point1.Y}, {point2.X, point2.Y},
        zel::platform::kGradientDrawsBeforeStart | zel::platform::kGradientDrawsAfterEnd);
    zel::platform::release(g);
}

} // namespace Gdiplus
