#pragma once

#include "zel/design/ColorRole.h"
#include "zel/gdiplus/Geometry.h"

namespace Gdiplus {
class Graphics;
}

namespace zel::design::win {

// A push button filling `rect` (its last row is the drop shadow) with corners of radius 7,
// an accent line in the role's colour near the bottom and the label centred. Lit: the
// role's body, a glowing accent and a bold white label; unlit: one grey body for every role.
// Draws nothing unless the rectangle is finite and at least 16 by 16; nothing reaches
// beyond 5 units around it.
void drawButton(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, const wchar_t* label,
                ColorRole role, bool lit);

} // namespace zel::design::win
