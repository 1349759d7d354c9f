/*
 * Fills a path with one colour, which stays set in the context afterwards; a caller that minds
 * saves the state around the fill.
 */
#include "zel/gdiplus/Brush.h"

#include "zel/platform/Color.h"
#include "zel/platform/Context.h"

namespace Gdiplus {

void SolidBrush::fill(zel::platform::Context* context, const zel::platform::Path* path) const {
    zel::platform::Color* color = createPlatformColor(color_);
    zel::platform::setFillColor(context, color);
    zel::platform::addPath(context, path);
    zel::platform::fillPath(context);
    zel::platform::release(color);
}

} // namespace Gdiplus
