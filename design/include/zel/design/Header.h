#pragma once

namespace Gdiplus {
class Graphics;
}

namespace zel::design::win {

// The header of a panel `width` wide: the three-colour monogram in (45, 16) to (113, 34), a
// separator at x 132, the letter-spaced maker line from x 152, the two title pieces (bold,
// then light; null or empty draws nothing and takes no width) side by side `gap` apart (a
// negative gap counts as 0) ending at x = width - 28 with their tops at y 9, and the colour
// bar under it all at y 49.
void drawHeader(Gdiplus::Graphics& g, float width, const wchar_t* boldTitle,
                const wchar_t* lightTitle, float gap);

} // namespace zel::design::win
