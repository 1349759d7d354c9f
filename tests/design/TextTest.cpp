/*
 * Draws short strings with drawText on fresh canvases and checks font choice, placement and empty
 * input. Faces are told apart by comparing whole images, while placement is measured from the
 * extent of the ink.
 */
#include "Canvas.h"
#include "zel/design/Design.h"

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

class Text : public DesignTest {};

void text(Canvas& c, const wchar_t* s, bool light, bool bold) {
    drawText(c.g, s, RectF(0, 0, 240, 50), 20, labelColor, light, bold);
}

// Bold wins over light: both flags draw the bold regular family; light alone is its own face.
TEST_F(Text, FacesFollowTheFlags) {
    Canvas regular(240, 50), light(240, 50), bold(240, 50), both(240, 50);
    text(regular, L"Gain 27.0 dB", false, false);
    text(light, L"Gain 27.0 dB", true, false);
    text(bold, L"Gain 27.0 dB", false, true);
    text(both, L"Gain 27.0 dB", true, true);
    EXPECT_TRUE(sameImage(both, bold));
    EXPECT_FALSE(sameImage(bold, regular));
    EXPECT_FALSE(sameImage(light, regular));
    EXPECT_FALSE(sameImage(light, bold));
}

TEST_F(Text, CentredOnTheRectangleAndNotClipped) {
    Canvas c(240, 60);
    drawText(c.g, L"H", RectF(0, 0, 240, 60), 20, Color(255, 255, 255, 255), false, false);
    const Ink h = inkIn(c, 0, 0, 240, 60, 127);
    // The ink bounds are inclusive, hence the + 1: columns 113 to 126 have their centre at 120.
    EXPECT_NEAR((h.left + h.right + 1) / 2.0, 120, 1);
    EXPECT_NEAR((h.top + h.bottom + 1) / 2.0, 30, 3); // the line box is centred, not the ink
    EXPECT_TRUE(near(c.at(h.left, 30), Rgba{255, 255, 255, 255}, 1));

    Canvas wide(240, 60);
    // The rectangle is only 20 wide, so the text must spill over both sides. Ink beyond 60 and
    // 180, 50 pixels outside it, shows that it is neither cut nor wrapped.
    drawText(wide.g, L"MMMMMMMM", RectF(110, 20, 20, 20), 20, labelColor, false, false);
    const Ink overflow = inkIn(wide, 0, 0, 240, 60);
    EXPECT_LT(overflow.left, 60);
    EXPECT_GT(overflow.right, 180);
    EXPECT_NEAR((overflow.left + overflow.right + 1) / 2.0, 120, 1.5);
}

TEST_F(Text, NullOrEmptyDrawsNothing) {
    Canvas none(240, 50), empty(240, 50);
    text(none, nullptr, false, true);
    text(empty, L"", true, false);
    EXPECT_TRUE(none.blank());
    EXPECT_TRUE(empty.blank());
}

} // namespace
