#pragma once

namespace Gdiplus {
class Graphics;
}

namespace zel::design::win {

// The detent lock's padlock in the box (x, y) to (x + 28, y + 35): locked, an amber outline
// with a closed shackle; unlocked, a green one on a dark green body with the shackle open
// on the right, 3.5 units above the body. `underline` adds a line at y + 34.
void drawLock(Gdiplus::Graphics& g, float x, float y, bool locked, bool underline);

} // namespace zel::design::win
