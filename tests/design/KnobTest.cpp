#include "Canvas.h"
#include "zel/design/Design.h"

#include <cmath>

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

class Knob : public DesignTest {};

// A large knob of radius 120 around (150, 150): design units are 2 pixels, so the pointer
// (7 wide) runs from 68.4 to 110 pixels out and the face is dark around it.
Rgba alongPointer(const Canvas& c, double degrees, double distance = 90) {
    const double t = degrees * kPi / 180;
    return c.atPoint(150 + distance * std::cos(t), 150 - distance * std::sin(t));
}

TEST_F(Knob, PointerAngleFollowsTheValue) {
    struct Case {
        double value;
        double degrees; // counter-clockwise on screen: 225 lower left, 90 up, -45 lower right
    };
    const Case cases[] = {{0, 225},    {0.25, 157.5}, {0.5, 90},   {1, -45},    {-0.3, 225},
                          {kNaN, 225}, {1.7, -45},    {kInf, 225}, {-kInf, 225}};
    const double directions[] = {225, 157.5, 90, -45};
    const Rgba pointer{245, 246, 244, 255};
    for (const Case& k : cases) {
        Canvas c(300, 300);
        drawKnob(c.g, 150, 150, 120, k.value, ColorRole::cyan, true);
        for (double d : directions) {
            const Rgba p = alongPointer(c, d);
            if (d == k.degrees) {
                EXPECT_TRUE(near(p, pointer, 2)) << "value " << k.value << ": " << p;
                // Along its whole length, but not into the centre or onto the ring.
                EXPECT_TRUE(near(alongPointer(c, d, 71), pointer, 2)) << k.value;
                EXPECT_TRUE(near(alongPointer(c, d, 107), pointer, 2)) << k.value;
                EXPECT_LT(alongPointer(c, d, 60).r, 60) << k.value;
                EXPECT_LT(alongPointer(c, d, 115).r, 100) << k.value;
            } else {
                EXPECT_LT(p.r, 60) << "value " << k.value << " at " << d << ": " << p;
            }
        }
    }
}

TEST_F(Knob, OutOfRangeValuesDrawAsTheirLimit) {
    struct Case {
        double value, like;
    };
    for (const Case& k : {Case{-0.3, 0}, Case{kNaN, 0}, Case{1.7, 1}, Case{-kInf, 0}}) {
        Canvas c(140, 140), limit(140, 140);
        drawKnob(c.g, 70, 70, 42, k.value, ColorRole::magenta, true);
        drawKnob(limit.g, 70, 70, 42, k.like, ColorRole::magenta, true);
        EXPECT_TRUE(sameImage(c, limit)) << k.value;
    }
}

// The scale's top tick (major, straight up) ends 78 or 55 design units out, 54.6 and 30.8
// pixels for the editor's two knobs, plus its round end (0.85 design units).
TEST_F(Knob, ScaleEndsOutsideTheFaceAtTheEditorsSizes) {
    struct Case {
        float radius;
        bool large;
        double outer;
    };
    for (const Case& k : {Case{42, true, 54.6}, Case{22.4f, false, 30.8}}) {
        Canvas c(201, 201);
        // The tick (1.19 or 0.95 wide) is centred on column 100.
        drawKnob(c.g, 100.5f, 100, k.radius, 0.5, ColorRole::cyan, k.large);
        const double end = 100 - k.outer;
        int firstInked = -1;
        for (int y = 0; y < 90 && firstInked < 0; ++y)
            if (c.at(100, y).a > 127)
                firstInked = y;
        EXPECT_EQ(firstInked, static_cast<int>(std::floor(end))) << k.radius;
        const double cap = 1.7 * k.radius / (k.large ? 60 : 40) / 2;
        EXPECT_EQ(c.at(100, static_cast<int>(std::floor(end - cap)) - 1).a, 0) << k.radius;
    }
}

TEST_F(Knob, ShadowFallsBelowTheFace) {
    // The shadow circle (radius D + 9 around (0, 13)) shows below the bezel, not above it.
    Canvas c(300, 300);
    drawKnob(c.g, 150, 150, 100, 0.5, ColorRole::cyan, true);
    // Design space: 5/3 pixels a unit; the bezel ends at 61 units, 101.7 pixels.
    EXPECT_GT(c.at(150, 150 + 106).a, 20);
    EXPECT_EQ(c.at(150, 150 - 106).a, 0);
}

} // namespace
