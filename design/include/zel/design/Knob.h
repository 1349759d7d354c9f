#pragma once

#include "zel/design/ColorRole.h"

namespace Gdiplus {
class Graphics;
}

namespace zel::design::win {

// A rotary knob whose face has `radius` around (cx, cy): drop shadow, bezel, shaded face, a
// ring in the role's colours (cyan, amber or magenta; others as cyan), a highlight, an
// 11-tick scale outside the face and the pointer. Value 0 points to 225 degrees (lower
// left), 0.5 straight up, 1 to -45 degrees (lower right); values are limited to 0 to 1 and
// one that is not finite counts as 0. `large` picks the proportions of the big knobs (a
// design radius of 60 rather than 40). Draws nothing unless centre and radius are finite
// and the radius is above 0.
void drawKnob(Gdiplus::Graphics& g, float cx, float cy, float radius, double value, ColorRole role,
              bool large);

} // namespace zel::design::win
