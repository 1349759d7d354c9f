#pragma once

namespace Gdiplus {
class Graphics;
}

namespace ztv::gallery {

// The sheet's size in base units.
inline constexpr float kSheetWidth = 1320;
inline constexpr float kSheetHeight = 1000;

// Every element of the design kit in its states, with captions, on one sheet in base units.
void drawSheet(Gdiplus::Graphics& g);

} // namespace ztv::gallery
