#pragma once

namespace Gdiplus {
class Graphics;
}

namespace zel::design::win {

// The panel background over (0, 0, width, height): a diagonal dark gradient, a faint top
// highlight and a black bottom edge. Draws nothing unless both sizes are finite and above 0.
void drawSurface(Gdiplus::Graphics& g, float width, float height);

} // namespace zel::design::win
