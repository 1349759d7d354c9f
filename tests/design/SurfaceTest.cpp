#include "Canvas.h"
#include "zel/design/Design.h"

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

class Surface : public DesignTest {};

// A diagonal gradient from (22, 23, 24) at the top left to (8, 9, 10) at the bottom right,
// a faint highlight on the top row and a near-black bottom row.
TEST_F(Surface, GradientHighlightAndEdge) {
    Canvas c(100, 60);
    drawSurface(c.g, 100, 60);
    EXPECT_TRUE(near(c.at(1, 1), Rgba{22, 23, 24, 255}, 1)) << c.at(1, 1);
    EXPECT_TRUE(near(c.at(49, 29), Rgba{15, 16, 17, 255}, 1)) << c.at(49, 29);
    EXPECT_TRUE(near(c.at(98, 57), Rgba{8, 9, 10, 255}, 1)) << c.at(98, 57);
    for (int x : {5, 50, 94}) {
        EXPECT_TRUE(near(c.at(x, 59), Rgba{1, 2, 3, 255}, 1)) << c.at(x, 59);
        EXPECT_GT(c.at(x, 0).r, c.at(x, 1).r + 10) << x;
    }
    // Nothing outside (0, 0, 100, 60).
    Canvas larger(120, 80);
    drawSurface(larger.g, 100, 60);
    EXPECT_FALSE(inkIn(larger, 100, 0, 120, 80).any());
    EXPECT_FALSE(inkIn(larger, 0, 60, 120, 80).any());
}

} // namespace
