/*
 * Scales the four channels of a Color from 0..255 to 0..1 and makes a device RGB platform colour
 * of them, which the caller must release.
 */
#include "zel/gdiplus/Color.h"

#include "zel/platform/Color.h"

namespace Gdiplus {

zel::platform::Color* createPlatformColor(Color color) {
    zel::platform::ColorSpace* space = zel::platform::createDeviceRGBColorSpace();
    const double components[4] = {color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                                  color.alpha / 255.0};
    zel::platform::Color* made = zel::platform::createColor(space, components);
    zel::platform::release(space);
    return made;
}

} // namespace Gdiplus
