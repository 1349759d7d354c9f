#include "Canvas.h"
#include "zel/design/Design.h"

#include <cmath>

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

class ArcVU : public DesignTest {};

const Rgba kTick{205, 216, 220, 255};

// 668 by 182 maps at scale 1 with 167 units to spare on either side.
TEST_F(ArcVU, FaceFillsTheCentredDesignSpace) {
    struct Case {
        RectF rect;
        int left, top, right, bottom; // the face's pixel columns and rows, inclusive
    };
    const Case cases[] = {
        {RectF(10, 10, 668, 182), 177, 10, 510, 191},
        {RectF(0, 0, 334, 364), 0, 91, 333, 272},
        {RectF(0, 0, 167, 291), 0, 100, 166, 190}, // scale 0.5
    };
    for (const Case& k : cases) {
        Canvas c(700, 380);
        drawArcVUFace(c.g, k.rect);
        const Ink face = inkIn(c, 0, 0, c.width, c.height);
        EXPECT_EQ(face.left, k.left) << k.rect.Width;
        EXPECT_EQ(face.top, k.top) << k.rect.Width;
        EXPECT_EQ(face.right, k.right) << k.rect.Width;
        EXPECT_EQ(face.bottom, k.bottom) << k.rect.Width;
        // Opaque to its edges, where the border lies.
        EXPECT_EQ(c.at(k.left, (k.top + k.bottom) / 2).a, 255);
        EXPECT_EQ(c.at(k.right, (k.top + k.bottom) / 2).a, 255);
    }
}

TEST_F(ArcVU, FaceBorderAndArcColours) {
    Canvas c(668, 364);
    drawArcVUFace(c.g, RectF(0, 0, 668, 364)); // scale 2: pivot (334, 344), arc radius 256
    // The border (0.9 wide at 0.5) covers most of the first column.
    EXPECT_TRUE(near(c.at(0, 182), Rgba{52, 61, 65, 255}, 6)) << c.at(0, 182);
    auto onArc = [&](double degrees) {
        const double a = degrees * kPi / 180;
        return c.atPoint(334 + 256 * std::cos(a), 344 + 256 * std::sin(a));
    };
    EXPECT_TRUE(near(onArc(215), Rgba{0, 225, 233, 255}, 1)) << onArc(215);
    EXPECT_TRUE(near(onArc(265), Rgba{0, 225, 233, 255}, 1)) << onArc(265);
    EXPECT_TRUE(near(onArc(280), Rgba{255, 193, 67, 255}, 1)) << onArc(280);
    EXPECT_TRUE(near(onArc(300), Rgba{232, 49, 165, 255}, 1)) << onArc(300);
    EXPECT_TRUE(near(onArc(325), Rgba{232, 49, 165, 255}, 1)) << onArc(325);
    // No arc beyond the scale's ends.
    EXPECT_LT(onArc(200).g, 40);
    EXPECT_LT(onArc(340).r, 40);
}

// One mark on a scale at scale 1 in (0, 0, 334, 182).
TEST_F(ArcVU, MarksOutsideTheScaleAreSkipped) {
    struct Case {
        double angle;
        bool drawn;
    };
    const Case cases[] = {{200, false},   {209.999, false}, {210, true},  {330, true},
                          {330.5, false}, {kNaN, false},    {kInf, false}};
    for (const Case& k : cases) {
        Canvas c(334, 182);
        const ArcVUMark mark{k.angle, L"12"};
        drawArcVUScale(c.g, RectF(0, 0, 334, 182), &mark, 1);
        EXPECT_EQ(!c.blank(), k.drawn) << k.angle;
    }
}

// Tick ends are rounded to whole units from the pivot: at 210 degrees the tick runs from
// (64, 112) to (47, 102), not from (63.9, 112.5) to (46.6, 102.5).
TEST_F(ArcVU, TickEndsFallOnWholeUnits) {
    struct Case {
        double angle;
        double x1, y1, x2, y2;
    };
    for (const Case& k : {Case{210, 64, 112, 47, 102}, Case{330, 270, 112, 287, 102}}) {
        Canvas c(334, 182);
        const ArcVUMark mark{k.angle, nullptr};
        drawArcVUScale(c.g, RectF(0, 0, 334, 182), &mark, 1);
        const Ink tick = inkIn(c, 0, 0, c.width, c.height, 60);
        EXPECT_GT(c.alphaAround((k.x1 + k.x2) / 2, (k.y1 + k.y2) / 2), 150) << k.angle;
        // Its ink ends within the half-unit round caps.
        EXPECT_EQ(tick.top, 101) << k.angle;
        EXPECT_EQ(tick.bottom, 112) << k.angle;
    }
}

// At 270 degrees the tick runs from (167, 53) up to (167, 33); moved by half a pixel so the
// 1-wide line fills column 167.
TEST_F(ArcVU, TickAt270AndNullLabelDrawsOnlyTheTick) {
    Canvas c(334, 182);
    const ArcVUMark mark{270, nullptr};
    drawArcVUScale(c.g, RectF(0.5f, 0, 334, 182), &mark, 1);
    for (int y = 33; y < 53; ++y)
        ASSERT_TRUE(near(c.at(167, y), kTick, 2)) << y << ": " << c.at(167, y);
    EXPECT_EQ(c.at(167, 31).a, 0);
    EXPECT_EQ(c.at(167, 54).a, 0);
    EXPECT_EQ(c.at(165, 43).a, 0);
    EXPECT_EQ(c.at(169, 43).a, 0);
    const Ink ink = inkIn(c, 0, 0, c.width, c.height);
    EXPECT_EQ(ink.left, 167);
    EXPECT_EQ(ink.right, 167);
    EXPECT_EQ(ink.top, 32);
    EXPECT_EQ(ink.bottom, 53);
}

// The label is the text drawing of (lx - 18, ly - 9, 36, 18) at size 11, centred on the
// point 155 units out: (167, 17) at 270 degrees.
TEST_F(ArcVU, LabelCentredBeyondTheTick) {
    const ArcVUMark labelled{270, L"+12"};
    const ArcVUMark bare{270, nullptr};
    Canvas c(334, 182), expected(334, 182);
    drawArcVUScale(c.g, RectF(0, 0, 334, 182), &labelled, 1);
    drawArcVUScale(expected.g, RectF(0, 0, 334, 182), &bare, 1);
    drawText(expected.g, L"+12", RectF(149, 8, 36, 18), 11, Color(255, 190, 202, 207), false,
             false);
    EXPECT_TRUE(sameImage(c, expected));
    const Ink label = inkIn(c, 0, 0, c.width, 30);
    ASSERT_TRUE(label.any());
    EXPECT_NEAR((label.left + label.right + 1) / 2.0, 167, 1.5);
}

TEST_F(ArcVU, MarksDrawInArrayOrderEachOnItsOwn) {
    const ArcVUMark marks[] = {{200, L"x"}, {210, L"0"}, {270, nullptr}, {330, L"20"}};
    Canvas all(334, 182), oneByOne(334, 182);
    drawArcVUScale(all.g, RectF(0, 0, 334, 182), marks, 4);
    for (const ArcVUMark& mark : marks)
        drawArcVUScale(oneByOne.g, RectF(0, 0, 334, 182), &mark, 1);
    EXPECT_TRUE(sameImage(all, oneByOne));
}

TEST_F(ArcVU, NeedleIsLimitedToTheScale) {
    struct Case {
        double angle, like;
    };
    for (const Case& k : {Case{100, 210}, Case{400, 330}, Case{kNaN, 270}, Case{kInf, 270},
                          Case{-kInf, 270}, Case{209, 210}}) {
        Canvas c(334, 182), limit(334, 182);
        drawArcVUNeedle(c.g, RectF(0.5f, 0, 334, 182), k.angle);
        drawArcVUNeedle(limit.g, RectF(0.5f, 0, 334, 182), k.like);
        EXPECT_TRUE(sameImage(c, limit)) << k.angle;
    }
}

// The needle runs 142 units from the pivot (167.5, 172 with the half-pixel shift) at its
// angle; the hub is a disc of radius 3 on the pivot.
TEST_F(ArcVU, NeedlePointsAlongItsAngle) {
    for (double angle : {210.0, 246.0, 270.0, 330.0}) {
        Canvas c(334, 182);
        drawArcVUNeedle(c.g, RectF(0.5f, 0, 334, 182), angle);
        const double a = angle * kPi / 180;
        for (double r : {20.0, 80.0, 138.0})
            EXPECT_GT(c.alphaAround(167.5 + r * std::cos(a), 172 + r * std::sin(a)), 200)
                << angle << " at " << r;
        EXPECT_EQ(c.alphaAround(167.5 + 147 * std::cos(a), 172 + 147 * std::sin(a)), 0) << angle;
        EXPECT_TRUE(near(c.at(167, 172), Rgba{210, 219, 222, 255}, 1)) << c.at(167, 172);
    }
}

} // namespace
