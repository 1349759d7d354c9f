#include "Canvas.h"
#include "zel/design/Design.h"

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

class Button : public DesignTest {};

// The label is the text drawing of (x + 3, y + 1, w - 6, h - 4) at size 14: bold white when
// lit, regular (207, 213, 214) when not. Compared with a label-less button plus that text.
TEST_F(Button, LabelIsBoldWhiteWhenLitAndRegularGreyWhenNot) {
    const RectF rect(20, 20, 80, 34);
    const RectF labelBox(23, 21, 74, 30);
    struct Case {
        bool lit;
        Color colour;
        bool bold;
    };
    const Case cases[] = {{true, Color(255, 255, 255, 255), true},
                          {false, Color(255, 207, 213, 214), false}};
    for (const Case& k : cases) {
        Canvas labelled(120, 70);
        drawButton(labelled.g, rect, L"OUT", ColorRole::cyan, k.lit);

        Canvas expected(120, 70);
        drawButton(expected.g, rect, L"", ColorRole::cyan, k.lit);
        drawText(expected.g, L"OUT", labelBox, 14, k.colour, false, k.bold);
        EXPECT_TRUE(sameImage(labelled, expected)) << (k.lit ? "lit" : "unlit");

        Canvas otherWeight(120, 70);
        drawButton(otherWeight.g, rect, L"", ColorRole::cyan, k.lit);
        drawText(otherWeight.g, L"OUT", labelBox, 14, k.colour, false, !k.bold);
        EXPECT_FALSE(sameImage(labelled, otherWeight)) << (k.lit ? "lit" : "unlit");
    }
}

// Button (20, 20, 100, 40): the accent line runs at y 58.2 from x 26 to 114; the widest
// glow stroke (9, round, alpha 46) reaches 4.5 around it, to x 21.5 and 118.5 and y 62.7,
// below the shadow's last row (59 to 60).
TEST_F(Button, LitGlowReachesFourAndAHalfUnitsAroundTheAccentLine) {
    Canvas c(140, 80);
    drawButton(c.g, RectF(20, 20, 100, 40), L"", ColorRole::cyan, true);

    const Rgba below = c.at(70, 62); // 0.7 of the row under the faintest stroke
    EXPECT_GT(below.a, 20);
    EXPECT_LT(below.a, 45);
    EXPECT_TRUE(below.r == 0 && below.g > 10 && below.b > 10) << below;
    EXPECT_EQ(c.at(70, 63).a, 0);

    EXPECT_GT(c.at(21, 58).a, 10); // half of the column
    EXPECT_EQ(c.at(20, 58).a, 0);  // past the round end
    EXPECT_GT(c.at(118, 58).a, 10);
    EXPECT_EQ(c.at(119, 58).a, 0);
}

// Nothing reaches past 5 units around the rectangle, not even a label too long for it.
TEST_F(Button, NothingBeyondTheClipFiveUnitsAround) {
    Canvas c(200, 80);
    drawButton(c.g, RectF(60, 20, 60, 40), L"MMMMMMMMMMMM", ColorRole::amber, true);
    const Ink outsideLeft = inkIn(c, 0, 0, 55, 80);
    const Ink outsideRight = inkIn(c, 125, 0, 200, 80);
    const Ink outsideAbove = inkIn(c, 0, 0, 200, 15);
    const Ink outsideBelow = inkIn(c, 0, 65, 200, 80);
    EXPECT_FALSE(outsideLeft.any() || outsideRight.any() || outsideAbove.any() ||
                 outsideBelow.any());
    // The label does overflow the button, up to the clip's edges.
    const Ink label = inkIn(c, 0, 28, 200, 50, 100);
    EXPECT_LT(label.left, 60);
    EXPECT_GT(label.right, 120);
}

TEST_F(Button, CornersHaveRadius7) {
    // On (20, 20, 100, 40) the body's top-left corner is a quarter circle around (27, 27):
    // the pixel from (21, 21) to (22, 22) lies outside it, the one from (23, 23) inside.
    Canvas c(140, 80);
    drawButton(c.g, RectF(20, 20, 100, 40), L"", ColorRole::cyan, false);
    EXPECT_LT(c.at(21, 21).a, 10);
    EXPECT_EQ(c.at(23, 23).a, 255);
    EXPECT_EQ(c.at(20, 27).a, 255); // the straight side starts where the arc ends
    EXPECT_LT(c.at(20, 22).a, 10);  // (21, 23) is 7.2 from the centre
}

} // namespace
