#include "Canvas.h"
#include "zel/design/Design.h"

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

class Lock : public DesignTest {};

// A lock at (2, 2) drawn 4 times the size: lock point (x, y) is pixel ((2 + x) 4, (2 + y) 4).
struct BigLock {
    Canvas c{140, 160};
    BigLock(bool locked, bool underline) {
        c.g.ScaleTransform(4, 4);
        drawLock(c.g, 2, 2, locked, underline);
    }
    Rgba at(double x, double y) const { return c.atPoint((2 + x) * 4, (2 + y) * 4); }
    // Ink anywhere in the lock's rectangle.
    bool inked(double x0, double y0, double x1, double y1) const {
        return inkIn(c, static_cast<int>((2 + x0) * 4), static_cast<int>((2 + y0) * 4),
                     static_cast<int>((2 + x1) * 4), static_cast<int>((2 + y1) * 4))
            .any();
    }
};

const Rgba kLockedPen{154, 133, 84, 255};
const Rgba kUnlockedPen{113, 153, 107, 255};
const Rgba kUnlockedBody{27, 38, 28, 255};

TEST_F(Lock, OpenShackleStopsThreeAndAHalfAboveTheBody) {
    const BigLock open(false, false);
    const BigLock closed(true, false);
    // Right leg of the shackle at x 18 (pen 1.5): the arc ends at y 13.5, the body's
    // outline starts at 16.25.
    EXPECT_TRUE(near(open.at(18, 13), kUnlockedPen, 2)) << open.at(18, 13);
    EXPECT_FALSE(open.inked(17.2, 13.75, 18.8, 16.2));
    EXPECT_TRUE(near(closed.at(18, 15), kLockedPen, 2)) << closed.at(18, 15);
    // The left leg reaches the body in both.
    EXPECT_TRUE(near(open.at(7, 15), kUnlockedPen, 2));
    EXPECT_TRUE(near(closed.at(7, 15), kLockedPen, 2));
    // The top of the arc at (12.5, 7).
    EXPECT_TRUE(near(closed.at(12.5, 7), kLockedPen, 2)) << closed.at(12.5, 7);
    EXPECT_FALSE(closed.inked(10, 5, 15, 6.2));
}

TEST_F(Lock, UnlockedBodyIsFilledLockedIsNot) {
    const BigLock open(false, false);
    const BigLock closed(true, false);
    EXPECT_TRUE(near(open.at(12.5, 23.5), kUnlockedBody, 1)) << open.at(12.5, 23.5);
    EXPECT_EQ(closed.at(12.5, 23.5).a, 0);
    // The body outline (4, 17, 17, 13).
    EXPECT_TRUE(near(closed.at(4, 23.5), kLockedPen, 2));
    EXPECT_TRUE(near(closed.at(21, 23.5), kLockedPen, 2));
    EXPECT_TRUE(near(closed.at(12.5, 30), kLockedPen, 2));
    EXPECT_FALSE(closed.inked(0, 31, 28, 35));
}

TEST_F(Lock, UnderlineInEitherState) {
    for (bool locked : {false, true}) {
        const BigLock plain(locked, false);
        const BigLock underlined(locked, true);
        EXPECT_FALSE(plain.inked(0, 33, 28, 35)) << locked;
        // From (1, 34) to (27, 34), 1.1 wide with round ends.
        const Rgba line = underlined.at(14, 34);
        EXPECT_TRUE(near(line, Rgba{188, 192, 193, 220}, 2)) << line; // premultiplied
        EXPECT_TRUE(underlined.inked(0.5, 33, 1.5, 35));
        EXPECT_TRUE(underlined.inked(26.5, 33, 27.5, 35));
        EXPECT_FALSE(underlined.inked(27.75, 33, 30, 35));
    }
}

} // namespace
