#pragma once

#include "zel/gdiplus/Color.h"

namespace zel::design::win {

// The panel's fixed palette, (alpha, red, green, blue): five accents, then three text greys.
// Inline variables, so every unit that includes this shares one copy, set once (in this
// order) before anything is drawn and never written again.
inline const Gdiplus::Color cyan(255, 0, 225, 233);
inline const Gdiplus::Color amber(255, 255, 193, 67);
inline const Gdiplus::Color magenta(255, 232, 49, 165);
inline const Gdiplus::Color red(255, 255, 75, 75);
inline const Gdiplus::Color green(255, 77, 222, 130);
inline const Gdiplus::Color labelColor(255, 235, 237, 236);
inline const Gdiplus::Color valueColor(255, 212, 216, 216);
inline const Gdiplus::Color scaleColor(255, 205, 210, 210);

} // namespace zel::design::win
