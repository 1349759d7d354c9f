#pragma once

namespace Gdiplus {
class Graphics;
}

namespace zel::design::win {

// The maker's monogram, Z for ZELVANE and AU for AUDIO, in cyan, amber and magenta, strokes
// 3.3 wide with round ends, inside (45, 16) to (113, 34): the Z over x 45 to 73, its top bar
// reaching over the A's left leg; the A over 66 to 89; the U over 93 to 113.
void drawLogo(Gdiplus::Graphics& g);

} // namespace zel::design::win
