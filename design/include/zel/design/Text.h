#pragma once

#include "zel/gdiplus/Color.h"
#include "zel/gdiplus/Geometry.h"

namespace Gdiplus {
class Graphics;
}

namespace zel::design::win {

// One line of text centred on `rect` both ways, not clipped to it. "Segoe UI Light" when
// `light` alone is set, else "Segoe UI", bold when `bold` is set (bold wins over light).
// A null text draws nothing visible.
void drawText(Gdiplus::Graphics& g, const wchar_t* text, const Gdiplus::RectF& rect, float size,
              Gdiplus::Color color, bool light, bool bold);

} // namespace zel::design::win
