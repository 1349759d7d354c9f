// Every drawing hands the caller's graphics state back as it found it, and degenerate
// arguments draw nothing at all.
#include "Canvas.h"
#include "zel/design/Design.h"

#include <functional>
#include <ostream>
#include <string>

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

// The name becomes the last part of the test's name, so it must be unique within its suite and
// hold only letters, digits and underscores. The closure captures nothing and gets its graphics
// from the test body, so one case can't affect another.
struct DrawCase {
    std::string name;
    std::function<void(Graphics&)> draw;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in DrawCase's namespace.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

std::string caseName(const ::testing::TestParamInfo<DrawCase>& info) {
    return info.param.name;
}

// Both ends of the scale, which count as on it, and its middle. The degenerate scale cases pass
// these good marks so that only the rectangle, the count or the pointer can be why nothing is
// drawn.
const ArcVUMark kMarks[] = {{210, L"0"}, {270, L"8"}, {330, L"20"}};
// One angle below 210, one above 330 and one that compares false with both limits. The labels are
// not null, so a label drawn without its tick would show up too.
const ArcVUMark kOutOfRange[] = {{200, L"x"}, {330.5, L"y"}, {kNaN, L"z"}};

class NothingDrawn : public DesignTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(NothingDrawn, LeavesPixelsAndStateAlone) {
    Canvas c(200, 150);
    // A moved and clipped start makes the check meaningful: a drawing that reset the state to its
    // defaults would pass on an untouched canvas. The clip is given after the move, so it covers x
    // 10 to 160 and y 5 to 125 of the bitmap.
    c.g.TranslateTransform(10, 5);
    c.g.IntersectClip(RectF(0, 0, 150, 120));
    const GraphicsSnapshot before = snapshot(c.g);
    GetParam().draw(c.g);
    EXPECT_TRUE(sameState(before, snapshot(c.g)));
    // Looks at every byte of the bitmap, not just the clipped part, so ink that escaped the clip
    // fails as well.
    EXPECT_TRUE(c.blank());
}

// Each case spoils one argument and leaves the others ordinary, so a failure points at the check
// for that argument.
INSTANTIATE_TEST_SUITE_P(
    Degenerate, NothingDrawn,
    ::testing::Values(
        DrawCase{"ButtonNarrowerThan16",
                 [](Graphics& g) {
                     // Width and height are each tried just under 16 with the other side well
                     // above it, so a check on one side alone, or on the area, would not pass both
                     // cases.
                     drawButton(g, RectF(10, 10, 15.9f, 34), L"IN", ColorRole::cyan, true);
                 }},
        DrawCase{"ButtonLowerThan16",
                 [](Graphics& g) {
                     drawButton(g, RectF(10, 10, 80, 15.9f), L"IN", ColorRole::cyan, true);
                 }},
        DrawCase{"ButtonNaNWidth",
                 [](Graphics& g) {
                     // NaN compares false with everything, so a plain "less than 16" test would
                     // let it through.
                     drawButton(g, RectF(10, 10, kNaN, 34), L"IN", ColorRole::cyan, false);
                 }},
        DrawCase{"ButtonNaNX",
                 [](Graphics& g) {
                     // The size is good here; only a check on the position can refuse this one.
                     drawButton(g, RectF(kNaN, 10, 80, 34), L"IN", ColorRole::cyan, false);
                 }},
        DrawCase{"KnobRadius0",
                 [](Graphics& g) {
                     drawKnob(g, 60, 60, 0, 0.5, ColorRole::cyan, true);
                 }},
        DrawCase{"KnobNegativeRadius",
                 [](Graphics& g) {
                     drawKnob(g, 60, 60, -4, 0.5, ColorRole::amber, false);
                 }},
        DrawCase{"KnobNaNRadius",
                 [](Graphics& g) {
                     drawKnob(g, 60, 60, kNaN, 0.5, ColorRole::cyan, true);
                 }},
        DrawCase{"KnobNaNCentre",
                 [](Graphics& g) {
                     drawKnob(g, kNaN, 60, 30, 0.5, ColorRole::cyan, true);
                 }},
        DrawCase{"SurfaceHeight0",
                 [](Graphics& g) {
                     drawSurface(g, 120, 0);
                 }},
        DrawCase{"SurfaceNegativeWidth",
                 [](Graphics& g) {
                     drawSurface(g, -1, 80);
                 }},
        DrawCase{"SurfaceNaN",
                 [](Graphics& g) {
                     drawSurface(g, kNaN, 80);
                 }},
        DrawCase{"FaceWidth0",
                 [](Graphics& g) {
                     drawArcVUFace(g, RectF(0, 0, 0, 91));
                 }},
        DrawCase{"FaceNegativeHeight",
                 [](Graphics& g) {
                     // A plain fit would take the smaller of 167 / 334 = 0.5 and -91 / 182 = -0.5
                     // and draw a mirrored face.
                     drawArcVUFace(g, RectF(0, 0, 167, -91));
                 }},
        DrawCase{"FaceNaNY",
                 [](Graphics& g) {
                     drawArcVUFace(g, RectF(0, kNaN, 167, 91));
                 }},
        DrawCase{"ScaleWidth0",
                 [](Graphics& g) {
                     drawArcVUScale(g, RectF(0, 0, 0, 91), kMarks, 3);
                 }},
        DrawCase{"ScaleNegativeHeight",
                 [](Graphics& g) {
                     drawArcVUScale(g, RectF(0, 0, 167, -91), kMarks, 3);
                 }},
        DrawCase{"ScaleNaNX",
                 [](Graphics& g) {
                     drawArcVUScale(g, RectF(kNaN, 0, 167, 91), kMarks, 3);
                 }},
        DrawCase{"ScaleNoMarks",
                 [](Graphics& g) {
                     drawArcVUScale(g, RectF(0, 0, 167, 91), kMarks, 0);
                 }},
        DrawCase{"ScaleNullMarks",
                 [](Graphics& g) {
                     // The count still says 3, so the pointer has to be checked before the first
                     // mark is read.
                     drawArcVUScale(g, RectF(0, 0, 167, 91), nullptr, 3);
                 }},
        DrawCase{"ScaleMarksOutOfRange",
                 [](Graphics& g) {
                     // The rectangle is a good one at scale 0.5, so the canvas stays blank only
                     // because each mark is skipped by its angle.
                     drawArcVUScale(g, RectF(0, 0, 167, 91), kOutOfRange, 3);
                 }},
        DrawCase{"NeedleWidth0",
                 [](Graphics& g) {
                     // The needle cases spoil only the rectangle. A bad angle would still draw,
                     // since the needle is limited to the scale and takes NaN or infinity as 270.
                     drawArcVUNeedle(g, RectF(0, 0, 0, 91), 270);
                 }},
        DrawCase{"NeedleNegativeHeight",
                 [](Graphics& g) {
                     drawArcVUNeedle(g, RectF(0, 0, 167, -91), 270);
                 }},
        DrawCase{"NeedleNaNHeight",
                 [](Graphics& g) {
                     drawArcVUNeedle(g, RectF(0, 0, 167, kNaN), 270);
                 }},
        DrawCase{"TextNull",
                 [](Graphics& g) {
                     drawText(g, nullptr, RectF(0, 0, 100, 30), 16, labelColor, false, true);
                 }}),
    caseName);

// Drawing inside a caller's saved, moved, scaled and clipped state: the state comes back
// unchanged, and popping the caller's own save still lands where the caller started.
class StateKept : public DesignTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(StateKept, TransformClipAndDepthComeBack) {
    Canvas c(300, 300);
    // Taken before the caller's save, as this is the state that the Restore at the end has to
    // reach.
    const GraphicsSnapshot outer = snapshot(c.g);
    const GraphicsState callerState = c.g.Save();
    c.g.TranslateTransform(7, 9);
    c.g.ScaleTransform(0.75f, 0.75f);
    // In scaled units: on the bitmap the clip runs from x 10 to 272.5 and y 13.5 to 261, inside
    // the canvas on every side, so a drawing that widened it would be noticed.
    c.g.IntersectClip(RectF(4, 6, 350, 330));
    const GraphicsSnapshot before = snapshot(c.g);
    GetParam().draw(c.g);
    EXPECT_TRUE(sameState(before, snapshot(c.g)));
    // A drawing that returned early would keep the state trivially; ink proves that its real path
    // ran.
    EXPECT_FALSE(c.blank());
    c.g.Restore(callerState);
    EXPECT_TRUE(sameState(outer, snapshot(c.g)));
}

// The arguments here must draw something inside the clip, or the test fails on a blank canvas.
// Buttons and knobs come with their last flag both true and false, to run both variants.
INSTANTIATE_TEST_SUITE_P(
    EveryDrawing, StateKept,
    ::testing::Values(DrawCase{"Surface",
                               [](Graphics& g) {
                                   drawSurface(g, 300, 300);
                               }},
                      DrawCase{"Header",
                               [](Graphics& g) {
                                   drawHeader(g, 330, L"Tor", L"Vex", 0.8f);
                               }},
                      DrawCase{"Text",
                               [](Graphics& g) {
                                   drawText(g, L"27.0 dB", RectF(10, 10, 120, 25), 19, valueColor,
                                            true, false);
                               }},
                      DrawCase{"Lock",
                               [](Graphics& g) {
                                   drawLock(g, 40, 40, false, true);
                               }},
                      DrawCase{"ButtonLit",
                               [](Graphics& g) {
                                   drawButton(g, RectF(20, 20, 80, 34), L"GR", ColorRole::magenta,
                                              true);
                               }},
                      DrawCase{"ButtonUnlit",
                               [](Graphics& g) {
                                   drawButton(g, RectF(20, 20, 80, 34), L"IN", ColorRole::amber,
                                              false);
                               }},
                      DrawCase{"KnobLarge",
                               [](Graphics& g) {
                                   drawKnob(g, 150, 150, 42, 0.3, ColorRole::cyan, true);
                               }},
                      DrawCase{"KnobSmall",
                               [](Graphics& g) {
                                   drawKnob(g, 150, 150, 22.4f, 0.7, ColorRole::amber, false);
                               }},
                      DrawCase{"ArcVUFace",
                               [](Graphics& g) {
                                   // The width limits the fit: 300 / 334 is about 0.9, while 200 /
                                   // 182 is about 1.1, so the face is also centred down the
                                   // rectangle.
                                   drawArcVUFace(g, RectF(10, 10, 300, 200));
                               }},
                      DrawCase{"ArcVUScale",
                               [](Graphics& g) {
                                   drawArcVUScale(g, RectF(10, 10, 300, 200), kMarks, 3);
                               }},
                      DrawCase{"ArcVUNeedle",
                               [](Graphics& g) {
                                   drawArcVUNeedle(g, RectF(10, 10, 300, 200), 246);
                               }}),
    caseName);

class ArcVUTransform : public DesignTest {};

TEST_F(ArcVUTransform, RefusesRectanglesWithoutAreaOrNotFinite) {
    Canvas c(100, 100);
    const GraphicsSnapshot before = snapshot(c.g);
    EXPECT_FALSE(detail::arcVUTransform(c.g, RectF(0, 0, 0, 182)));
    EXPECT_FALSE(detail::arcVUTransform(c.g, RectF(0, 0, 334, -1)));
    EXPECT_FALSE(detail::arcVUTransform(c.g, RectF(0, 0, 334, kNaN)));
    // Infinity equals itself, so a check for NaN alone would miss it.
    EXPECT_FALSE(detail::arcVUTransform(c.g, RectF(kInf, 0, 334, 182)));
    // One comparison covers all four refusals: a false return must leave the graphics untouched,
    // so a caller has nothing to undo.
    EXPECT_TRUE(sameState(before, snapshot(c.g)));
}

// The pivot (167, 172) lands where a uniform scale, centred in the rectangle, puts it.
TEST_F(ArcVUTransform, ScalesUniformlyAndCentres) {
    struct Case {
        RectF rect;
        double pivotX, pivotY;
    };
    // In the last case 167 / 334 = 0.5 is the smaller ratio; the design space is then 91 high,
    // which leaves 200 to spare, 100 of it above. The pivot lands at 10 + 167 * 0.5 = 93.5 across
    // and 100 + 172 * 0.5 = 186 down.
    const Case cases[] = {
        {RectF(3, 4, 668, 364), 3 + 2 * 167.0, 4 + 2 * 172.0}, // scale 2
        {RectF(0, 0, 1000, 182), 333 + 167.0, 172},            // scale 1, centred across
        {RectF(10, 0, 167, 291), 10 + 83.5, 100 + 86},         // scale 0.5, centred down
    };
    for (const Case& k : cases) {
        // A successful call leaves its transform on the graphics, so each case needs a fresh
        // canvas or the scales would multiply. No pixels are read, so the rectangles may be larger
        // than the bitmap.
        Canvas c(100, 100);
        // The canvas may start with a transform of its own, so the expected point goes through
        // this one and both points are compared in the same space.
        const zel::platform::Transform start = zel::platform::getCTM(c.g.context);
        ASSERT_TRUE(detail::arcVUTransform(c.g, k.rect));
        const zel::platform::Point p =
            zel::platform::apply(zel::platform::getCTM(c.g.context), {167, 172});
        const zel::platform::Point expected = zel::platform::apply(start, {k.pivotX, k.pivotY});
        // The tolerance allows for rounding in the scale and offsets, unlike the exact comparison
        // in sameState.
        EXPECT_NEAR(p.x, expected.x, 1e-4) << k.rect.Width << " by " << k.rect.Height;
        EXPECT_NEAR(p.y, expected.y, 1e-4) << k.rect.Width << " by " << k.rect.Height;
    }
}

} // namespace
