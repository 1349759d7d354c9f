/*
 * Paints small shapes, gradients, strokes and images into memory bitmaps through the platform's
 * drawing calls, then reads pixels back to check them. Tests on the fixture share one context that
 * is made fresh before each of them and released after it; the others build and release their own,
 * several of them once per byte layout. The usual order is to save the graphics state, clip or
 * transform, draw, restore, and then compare. Expected values are either fixed colours, with a
 * tolerance where sampling or rounding shifts them, or the pixels of a second context painted by
 * another route.
 */
#include "Pixels.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Gradient.h"
#include "zel/platform/Image.h"
#include "zel/platform/Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace zel::platform;

namespace {

// Paints in a y-down 100 x 100 bitmap, the way the drawing layer above uses one.
class DrawingTest : public ::testing::Test {
protected:
    // A new context for every test means that a clip, line width or colour one test leaves set
    // cannot reach the next; some tests rely on this and never restore their state.
    void SetUp() override { ctx = topDownBitmap(100, 100); }
    void TearDown() override { release(ctx); }

    // Only sets the current fill colour; nothing is painted until a later fillRect or fillPath on
    // ctx, including the one inside strokePolyline.
    void fill(double r, double g, double b, double a) { setFillRgba(ctx, r, g, b, a); }

    // Lays the two RGBA colours end to end, as a gradient takes its components, and passes no
    // locations, so the first colour sits at 0 and the last at 1. The colour space can be released
    // at once, but the caller owns the returned gradient and must release it.
    Gradient* twoStops(const double first[4], const double last[4]) {
        double components[8];
        std::memcpy(components, first, sizeof(double) * 4);
        std::memcpy(components + 4, last, sizeof(double) * 4);
        ColorSpace* space = createDeviceRGBColorSpace();
        Gradient* g = createGradientWithColorComponents(space, components, nullptr, 2);
        release(space);
        return g;
    }

    // Strokes a polyline through the platform's stroke-to-path and fills the outline.
    void strokePolyline(std::initializer_list<Point> points, double width, LineCap cap) {
        // The path is built apart from the context and added only once width, cap and join are
        // set, because the conversion to an outline uses the values current at that moment.
        Path* path = createMutablePath();
        bool first = true;
        for (Point p : points) {
            // The first point has to open the figure; lines can only be added from a current
            // point.
            if (first)
                moveTo(path, nullptr, p.x, p.y);
            else
                addLineTo(path, nullptr, p.x, p.y);
            first = false;
        }
        saveGState(ctx);
        setLineWidth(ctx, width);
        setLineCap(ctx, cap);
        // Round caps bring round joins and other caps bring miter joins, so a butt-capped polyline
        // with a sharp corner grows a pointed tip. StrokesReachingIntoTheClipStillShow depends on
        // that.
        setLineJoin(ctx, cap == LineCap::round ? LineJoin::round : LineJoin::miter);
        addPath(ctx, path);
        replacePathWithStrokedPath(ctx);
        Path* outline = copyPath(ctx);
        // The stroked outline is still the context's current path here. Emptying it first keeps
        // the copy from being added on top of it.
        beginPath(ctx);
        addPath(ctx, outline);
        fillPath(ctx);
        restoreGState(ctx);
        release(outline);
        release(path);
    }

    Context* ctx = nullptr;
};

const double kRed[4] = {1, 0, 0, 1};
const double kBlue[4] = {0, 0, 1, 1};

// Large buffers are recycled within the process: a new one must still start transparent, and a
// snapshot must still be a copy, whatever the memory held before.
TEST(PixelMemoryTest, RecycledBuffersStartClearAndSnapshotsStayCopies) {
    const double red[4] = {1, 0, 0, 1};
    ColorSpace* space = createDeviceRGBColorSpace();
    Color* colour = createColor(space, red);
    for (BitmapLayout layout : {BitmapLayout::alphaFirstLittleEndian, BitmapLayout::alphaLast}) {
        // The first round may get memory never used before; later rounds can be handed buffers
        // that an earlier round filled with opaque red, which is where a missing clear would show.
        for (int round = 0; round < 3; ++round) {
            Context* ctx = createBitmapContext(nullptr, 640, 480, 0, layout);
            ASSERT_NE(ctx, nullptr);
            const auto* bytes = static_cast<const unsigned char*>(bitmapData(ctx));
            EXPECT_TRUE(
                std::all_of(bytes, bytes + 640 * 480 * 4, [](unsigned char b) { return b == 0; }))
                << "round " << round;
            setFillColor(ctx, colour);
            fillRect(ctx, Rect{{0, 0}, {640, 480}});
            Image* snapshot = createImage(ctx);
            fillRect(ctx, Rect{{0, 0}, {1, 1}}); // after the snapshot
            release(ctx);
            // The context that produced the snapshot is gone by now, so its buffer may be reused
            // for this one. If the snapshot still shared that memory, clearing it for the new
            // bitmap would wipe the snapshot's alpha.
            Context* other = createBitmapContext(nullptr, 640, 480, 0, layout);
            // Byte 3 of a pixel is alpha in both layouts, so the same index serves each pass of
            // the loop.
            const auto* first = static_cast<const unsigned char*>(imageData(snapshot));
            EXPECT_EQ(first[3], 255); // the snapshot kept its pixels
            EXPECT_EQ(static_cast<const unsigned char*>(bitmapData(other))[3], 0);
            release(other);
            release(snapshot);
        }
    }
    release(colour);
    release(space);
}

TEST_F(DrawingTest, LinearGradientKeepsEndColoursPastBothEnds) {
    Gradient* g = twoStops(kRed, kBlue);
    saveGState(ctx);
    clipToRect(ctx, Rect{{0, 0}, {100, 100}});
    // The axis runs only from y 30 to y 70. The two flags carry the end colours over the remaining
    // rows; without them rows 1, 29, 71 and 98 would stay empty.
    drawLinearGradient(ctx, g, Point{0, 30}, Point{0, 70},
                       kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
    restoreGState(ctx);
    release(g);

    // Row 50 is sampled at its centre, y 50.5, which lies (50.5 - 30) / 40 = 0.5125 along the
    // axis. That gives about 124 red and 131 blue, hence a tolerance of 4 around 128 and 127.
    struct Case {
        int row;
        Rgba expected;
    } cases[] = {{1, {255, 0, 0, 255}},
                 {29, {255, 0, 0, 255}},
                 {50, {128, 0, 127, 255}},
                 {71, {0, 0, 255, 255}},
                 {98, {0, 0, 255, 255}}};
    for (const Case& c : cases)
        EXPECT_TRUE(near(pixelAt(ctx, 50, c.row), c.expected, 4))
            << "row " << c.row << " " << pixelAt(ctx, 50, c.row);
}

// An opaque gradient through a clip of whole pixels is written straight into the bitmap; through
// any other clip it is composited. Both give the same pixels, and nothing outside the clip.
TEST_F(DrawingTest, OpaqueGradientThroughWholePixelsMatchesTheCompositedOne) {
    Gradient* g = twoStops(kRed, kBlue);
    Context* composited = topDownBitmap(100, 100);
    // The green background makes any spill past the clip visible. The opaque gradient hides it
    // inside, so the second context needs no such background for the comparison.
    fill(0, 1, 0, 1);
    fillRect(ctx, Rect{{0, 0}, {100, 100}});
    const auto draw = [&](Context* c, Rect clip) {
        saveGState(c);
        clipToRect(c, clip);
        drawLinearGradient(c, g, Point{13, 7}, Point{81, 64},
                           kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
        restoreGState(c);
    };
    draw(ctx, Rect{{10, 20}, {60, 50}});
    // The extra half pixel on the right and bottom forces the composited route. Pixels 10 to 69
    // across and 20 to 69 down are still wholly covered, and the loop below stops before the
    // half-covered ones at 70.
    draw(composited, Rect{{10, 20}, {60.5, 50.5}});
    for (int y = 20; y < 70; y += 7)
        for (int x = 10; x < 70; x += 3)
            ASSERT_EQ(pixelAt(ctx, x, y), pixelAt(composited, x, y)) << x << ", " << y;
    // One pixel just beyond each side of the whole-pixel clip, which covers x 10 to 69 and y 20 to
    // 69: left, right, above and below.
    EXPECT_EQ(pixelAt(ctx, 9, 40), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(ctx, 70, 40), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(ctx, 40, 19), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(ctx, 40, 70), (Rgba{0, 255, 0, 255}));
    release(composited);
    release(g);
}

// Such a gradient is copied from pixels kept over the clip's extents, for every rectangle of the
// clip at its own place: each shows the pixels the gradient over the whole bitmap has there, in
// the first paint as in the next, and nothing shows between them.
TEST_F(DrawingTest, OpaqueGradientThroughSeveralRectanglesShowsEachItsOwnPixels) {
    Gradient* g = twoStops(kRed, kBlue);
    const auto draw = [&](Context* c, std::initializer_list<Rect> clipRects) {
        // Repainting the green each time removes what the previous paint left, so the second pass
        // cannot succeed on the pixels of the first.
        setFillRgba(c, 0, 1, 0, 1);
        fillRect(c, Rect{{0, 0}, {100, 100}});
        saveGState(c);
        // The rectangles go into one path and are clipped to together. Clipping to them one after
        // another would intersect them, and two disjoint rectangles would leave nothing.
        Path* area = createMutablePath();
        for (const Rect& r : clipRects)
            addRect(area, nullptr, r);
        addPath(c, area);
        clip(c);
        release(area);
        drawLinearGradient(c, g, Point{13, 7}, Point{81, 64},
                           kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
        restoreGState(c);
    };
    Context* whole = topDownBitmap(100, 100);
    draw(whole, {Rect{{0, 0}, {100, 100}}});
    // These cover x 10 to 39, y 20 to 49 and x 55 to 89, y 60 to 84. Their common extents also
    // take in pixels of neither, such as (45, 55), which must stay green.
    const Rect first{{10, 20}, {30, 30}}, second{{55, 60}, {35, 25}};
    // Left and top edges belong to the rectangle, right and bottom ones do not, matching which
    // whole pixels the clip covers.
    const auto inside = [](const Rect& r, int x, int y) {
        return x >= r.origin.x && x < r.origin.x + r.size.width && y >= r.origin.y &&
               y < r.origin.y + r.size.height;
    };
    for (int paint = 0; paint < 2; ++paint) {
        draw(ctx, {first, second});
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(pixelAt(ctx, x, y), inside(first, x, y) || inside(second, x, y)
                                                  ? pixelAt(whole, x, y)
                                                  : (Rgba{0, 255, 0, 255}))
                    << "paint " << paint << " at " << x << ", " << y;
    }
    release(whole);
    release(g);
}

TEST_F(DrawingTest, GradientWithManyUnevenStops) {
    const double components[12] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    const double locations[3] = {0, 0.25, 1};
    ColorSpace* space = createDeviceRGBColorSpace();
    Gradient* g = createGradientWithColorComponents(space, components, locations, 3);
    release(space);
    // The green stop falls at x 25. Pixel 25 is sampled at 25.5, already 0.005 / 0.75 of the way
    // to blue, so it is a shade or two off pure green. No flag is needed for the start, since no
    // pixel centre lies left of x 0.
    drawLinearGradient(ctx, g, Point{0, 0}, Point{100, 0}, kGradientDrawsAfterEnd);
    release(g);
    EXPECT_TRUE(near(pixelAt(ctx, 25, 50), {0, 255, 0, 255}, 6)) << pixelAt(ctx, 25, 50);
    EXPECT_TRUE(near(pixelAt(ctx, 99, 50), {0, 0, 255, 255}, 6)) << pixelAt(ctx, 99, 50);
}

TEST_F(DrawingTest, RadialGradientShowsCentreAndSurround) {
    Gradient* g = twoStops(kRed, kBlue);
    // The ellipse inscribed in (20, 20, 60, 40) becomes the unit circle; centre at (35, 40).
    saveGState(ctx);
    // The translation has to come before the scale. In the other order the offset would itself be
    // scaled, putting the centre at (1500, 800), far outside the bitmap.
    translateCTM(ctx, 50, 40);
    scaleCTM(ctx, 30, 20);
    drawRadialGradient(ctx, g, Point{-0.5, 0}, 0, Point{0, 0}, 1, kGradientDrawsAfterEnd);
    restoreGState(ctx);
    release(g);
    // The pixel's centre is half a pixel off the focus each way, about 2.5 percent of the way out
    // to the circle, which adds roughly 6 of 255 in blue.
    EXPECT_TRUE(near(pixelAt(ctx, 35, 40), {255, 0, 0, 255}, 10)) << pixelAt(ctx, 35, 40);
    // The first two points lie just outside the ellipse, which ends at x 80 and y 60, and the
    // others near opposite corners; all show the end colour because the gradient is drawn after
    // its end.
    for (auto [x, row] : {std::pair{81, 40}, {50, 61}, {2, 2}, {98, 98}})
        EXPECT_EQ(pixelAt(ctx, x, row), (Rgba{0, 0, 255, 255})) << x << "," << row;
}

// From a point, the platform renders the gradient itself; from a circle, however small, cairo
// does. Through the same elliptical space and clip, the two agree to a step of rounding.
TEST_F(DrawingTest, RadialGradientFromAPointMatchesCairos) {
    const double clear[4] = {0, 0, 0, 0};
    Gradient* g = twoStops(kRed, clear);
    Context* reference = topDownBitmap(100, 100);
    const auto draw = [&](Context* c, double startRadius) {
        saveGState(c);
        clipToRect(c, Rect{{5, 10}, {90, 75.5}});
        translateCTM(c, 50, 45);
        scaleCTM(c, 40, 30);
        drawRadialGradient(c, g, Point{0.3, -0.2}, startRadius, Point{0, 0}, 1,
                           kGradientDrawsAfterEnd);
        restoreGState(c);
    };
    draw(ctx, 0);
    // A start radius of 1e-7 is far below a pixel, so it selects the other renderer without
    // visibly changing the gradient.
    draw(reference, 1e-7);
    int differing = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_TRUE(near(pixelAt(ctx, x, y), pixelAt(reference, x, y), 1))
                << x << ", " << y << ": " << pixelAt(ctx, x, y) << " " << pixelAt(reference, x, y);
            // Counts pixels that are not identical even though they pass the tolerance of one
            // step. Fewer than 500 of the 10,000 may differ, so a steady offset over the whole
            // gradient fails.
            differing += !(pixelAt(ctx, x, y) == pixelAt(reference, x, y));
        }
    }
    EXPECT_LT(differing, 500);
    // The focus (0.3, -0.2) maps to x 50 + 0.3 * 40 = 62 and y 45 - 0.2 * 30 = 39. A high alpha
    // here also proves that the comparison was not between two empty bitmaps.
    EXPECT_GT(pixelAt(ctx, 62, 39).a, 200); // near the focus
    EXPECT_EQ(pixelAt(ctx, 50, 88).a, 0);   // outside the clip
    release(reference);
    release(g);
}

TEST_F(DrawingTest, RoundCapsReachHalfTheWidthPastTheEndButtCapsStopFlush) {
    fill(0, 0, 0, 1);
    strokePolyline({{20, 30}, {60, 30}}, 9, LineCap::round);
    strokePolyline({{20, 70}, {60, 70}}, 9, LineCap::butt);
    // Half of width 9 is 4.5, so the round caps reach x 15.5 and 64.5: pixels 17 and 63 are fully
    // covered and pixel 65 is untouched. The butt caps end at exactly 20 and 60, so pixel 59 is
    // full while 18 and 61 stay empty.
    EXPECT_EQ(pixelAt(ctx, 63, 30).a, 255); // inside the half disc
    EXPECT_EQ(pixelAt(ctx, 65, 30).a, 0);
    EXPECT_EQ(pixelAt(ctx, 59, 70).a, 255);
    EXPECT_EQ(pixelAt(ctx, 61, 70).a, 0);
    EXPECT_EQ(pixelAt(ctx, 17, 30).a, 255);
    EXPECT_EQ(pixelAt(ctx, 18, 70).a, 0);
}

TEST_F(DrawingTest, TranslucentSelfCrossingStrokeHasOneUniformAlpha) {
    fill(1, 0, 0, 0.5);
    // The last leg runs down x 50 and crosses the first one at (50, 50). Filling the whole outline
    // once blends that spot once, giving alpha 128; painting the legs separately would give about
    // 191.
    strokePolyline({{10, 50}, {90, 50}, {90, 20}, {50, 20}, {50, 90}}, 6, LineCap::butt);
    const Rgba single = pixelAt(ctx, 30, 50);
    const Rgba crossing = pixelAt(ctx, 50, 50);
    EXPECT_NEAR(single.a, 128, 1);
    EXPECT_EQ(crossing, single);
}

TEST_F(DrawingTest, GradientPenPaintsOnlyTheStrokedArea) {
    Path* line = createMutablePath();
    moveTo(line, nullptr, 10, 50);
    addLineTo(line, nullptr, 90, 50);
    setLineWidth(ctx, 10);
    addPath(ctx, line);
    replacePathWithStrokedPath(ctx);
    Path* outline = copyPath(ctx);
    release(line);

    Gradient* g = twoStops(kRed, kBlue);
    saveGState(ctx);
    beginPath(ctx);
    addPath(ctx, outline);
    clip(ctx);
    // Must be read before the restore, which brings back the unclipped state and with it the box
    // of the whole bitmap.
    const Rect box = clipBoundingBox(ctx);
    drawLinearGradient(ctx, g, Point{10, 0}, Point{90, 0},
                       kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
    restoreGState(ctx);
    release(g);
    release(outline);

    EXPECT_NEAR(box.origin.y, 45, 0.5);
    EXPECT_NEAR(box.size.height, 10, 1);
    // Pixel 12 is sampled at 12.5, (12.5 - 10) / 80 = 0.031 along the axis, so it is about 247 red
    // and 8 blue. Pixel 88 mirrors this near the other end.
    EXPECT_TRUE(near(pixelAt(ctx, 12, 50), {248, 0, 6, 255}, 6)) << pixelAt(ctx, 12, 50);
    EXPECT_TRUE(near(pixelAt(ctx, 88, 50), {6, 0, 248, 255}, 6)) << pixelAt(ctx, 88, 50);
    EXPECT_EQ(pixelAt(ctx, 50, 40).a, 0);
    EXPECT_EQ(pixelAt(ctx, 50, 60).a, 0);
}

TEST_F(DrawingTest, CopyModeClearInsideClipLeavesOutsideUntouched) {
    fill(0, 0, 1, 1);
    fillRect(ctx, Rect{{0, 0}, {100, 100}});
    saveGState(ctx);
    clipToRect(ctx, Rect{{20, 20}, {30, 30}});
    // Copy mode replaces the pixels, alpha included. With ordinary blending a fully transparent
    // fill would change nothing and the blue would remain.
    setBlendMode(ctx, BlendMode::copy);
    fill(0, 0, 0, 0);
    fillRect(ctx, clipBoundingBox(ctx));
    restoreGState(ctx);
    EXPECT_EQ(pixelAt(ctx, 30, 30), (Rgba{0, 0, 0, 0}));
    // The clip covers pixels 20 to 49, so (49, 49) is the last one cleared and (50, 50) the first
    // one kept.
    EXPECT_EQ(pixelAt(ctx, 49, 49), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(ctx, 50, 50), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(ctx, 10, 30), (Rgba{0, 0, 255, 255}));
}

// Drawing whose points all lie outside the clip is skipped; what its width, miter tips or
// antialiasing carry into the clip must still show.
TEST_F(DrawingTest, StrokesReachingIntoTheClipStillShow) {
    fill(1, 0, 0, 1);
    clipToRect(ctx, Rect{{10, 20}, {80, 20}});                      // rows 20 to 39
    strokePolyline({{10, 15}, {40, 15}}, 12, LineCap::butt);        // down to y 21
    // The sides meet at a half angle of about 18.4 degrees, so the miter reaches 2 / sin(18.4) =
    // 6.3 past the corner at y 15, to about y 21.3. It covers pixel (60, 20) only in part, hence
    // the check for any alpha at all.
    strokePolyline({{55, 0}, {60, 15}, {65, 0}}, 4, LineCap::butt); // a miter tip below y 21
    strokePolyline({{10, 60}, {90, 60}}, 4, LineCap::butt);         // wholly below the clip
    EXPECT_EQ(pixelAt(ctx, 25, 20), (Rgba{255, 0, 0, 255}));
    EXPECT_GT(pixelAt(ctx, 60, 20).a, 0);
    EXPECT_EQ(pixelAt(ctx, 25, 19).a, 0);
    EXPECT_EQ(pixelAt(ctx, 25, 60).a, 0);
}

TEST_F(DrawingTest, ClipBoundingBoxIsInUserSpace) {
    const Rect all = clipBoundingBox(ctx);
    EXPECT_DOUBLE_EQ(all.size.width, 100);
    saveGState(ctx);
    scaleCTM(ctx, 2, 2);
    // In doubled space this asks for device pixels 10 to 210 by 20 to 220. The bitmap cuts both at
    // 100, which is 50 in user units, leaving 50 - 5 = 45 by 50 - 10 = 40.
    clipToRect(ctx, Rect{{5, 10}, {100, 100}});
    const Rect box = clipBoundingBox(ctx);
    restoreGState(ctx);
    EXPECT_DOUBLE_EQ(box.origin.x, 5);
    EXPECT_DOUBLE_EQ(box.origin.y, 10);
    EXPECT_DOUBLE_EQ(box.size.width, 45);
    EXPECT_DOUBLE_EQ(box.size.height, 40);
    EXPECT_DOUBLE_EQ(clipBoundingBox(ctx).size.height, 100);
}

TEST_F(DrawingTest, NonZeroWindingFillsOverlappingFiguresOnce) {
    fill(0, 1, 0, 0.5);
    Path* path = createPathWithRect(Rect{{10, 10}, {50, 50}}, nullptr);
    // The squares overlap from 30 to 60, where the winding number is 2 and so still counts as
    // inside. An even-odd rule would leave a hole at (40, 40), and two separate fills would blend
    // it twice.
    addRect(path, nullptr, Rect{{30, 30}, {50, 50}});
    addPath(ctx, path);
    fillPath(ctx);
    release(path);
    EXPECT_EQ(pixelAt(ctx, 40, 40), pixelAt(ctx, 15, 15));
    EXPECT_NEAR(pixelAt(ctx, 40, 40).a, 128, 1);
}

TEST(BitmapTest, ImageDrawnUprightThroughTheFlips) {
    // A y-down drawing with red on top and blue below, snapshot, drawn into a y-down target
    // through "translate by the height, scale y by -1", must still have red on top.
    Context* offscreen = topDownBitmap(20, 40);
    const double red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    ColorSpace* space = createDeviceRGBColorSpace();
    Color* r = createColor(space, red);
    Color* b = createColor(space, blue);
    setFillColor(offscreen, r);
    fillRect(offscreen, Rect{{0, 0}, {20, 10}});
    setFillColor(offscreen, b);
    fillRect(offscreen, Rect{{0, 10}, {20, 30}});
    Image* image = createImage(offscreen);
    setFillColor(offscreen, r);
    fillRect(offscreen, Rect{{0, 0}, {20, 40}}); // a snapshot does not follow later drawing

    Context* target = topDownBitmap(20, 40);
    saveGState(target);
    // Together with the scale this maps y to 40 - y, so the target rectangle covers the same area
    // but with its y axis pointing up while the image is drawn.
    translateCTM(target, 0, 40);
    scaleCTM(target, 1, -1);
    drawImage(target, Rect{{0, 0}, {20, 40}}, image);
    restoreGState(target);

    EXPECT_EQ(pixelAt(target, 10, 2), (Rgba{255, 0, 0, 255}));
    // Row 30 was blue at the time of the snapshot and red after the later fill, so this also
    // catches an image that follows its source.
    EXPECT_EQ(pixelAt(target, 10, 30), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(imageWidth(image), 20);
    EXPECT_EQ(imageHeight(image), 40);
    release(image);
    release(target);
    release(offscreen);
    release(r);
    release(b);
    release(space);
}

TEST(BitmapTest, BitmapDrawnUprightAsItStandsAtTheTime) {
    const double red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    ColorSpace* space = createDeviceRGBColorSpace();
    Color* r = createColor(space, red);
    Color* b = createColor(space, blue);
    for (BitmapLayout layout : {BitmapLayout::alphaFirstLittleEndian, BitmapLayout::alphaLast}) {
        Context* offscreen = createBitmapContext(nullptr, 20, 40, 0, layout);
        // A context made directly starts with y pointing up. These two calls turn it y-down, so
        // the red band at y 0 to 10 lands in the top rows.
        translateCTM(offscreen, 0, 40);
        scaleCTM(offscreen, 1, -1);
        setFillColor(offscreen, r);
        fillRect(offscreen, Rect{{0, 0}, {20, 10}});
        setFillColor(offscreen, b);
        fillRect(offscreen, Rect{{0, 10}, {20, 30}});

        Context* target = topDownBitmap(20, 40);
        // Runs twice against the same source, because drawBitmap must show the source's pixels at
        // the time of each call, unlike an image taken once as a snapshot.
        const auto copy = [&] {
            saveGState(target);
            translateCTM(target, 0, 40);
            scaleCTM(target, 1, -1);
            drawBitmap(target, Rect{{0, 0}, {20, 40}}, offscreen);
            restoreGState(target);
        };
        copy();
        EXPECT_EQ(pixelAt(target, 10, 2), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(pixelAt(target, 10, 30), (Rgba{0, 0, 255, 255}));
        // The source's fill colour is still the blue set for the lower band.
        fillRect(offscreen, Rect{{0, 0}, {20, 10}}); // blue on top now
        copy();
        EXPECT_EQ(pixelAt(target, 10, 2), (Rgba{0, 0, 255, 255}));
        drawBitmap(target, Rect{{0, 0}, {20, 40}}, target); // not onto itself
        drawBitmap(target, Rect{{0, 0}, {20, 40}}, nullptr);
        EXPECT_EQ(pixelAt(target, 10, 2), (Rgba{0, 0, 255, 255}));
        release(target);
        release(offscreen);
    }
    release(r);
    release(b);
    release(space);
}

TEST(BitmapTest, ScratchBitmapHoldsWhatCoversIt) {
    const double green[4] = {0, 1, 0, 1};
    ColorSpace* space = createDeviceRGBColorSpace();
    Color* colour = createColor(space, green);
    for (BitmapLayout layout : {BitmapLayout::alphaFirstLittleEndian, BitmapLayout::alphaLast}) {
        Context* ctx = createScratchBitmapContext(640, 480, layout);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(bitmapWidth(ctx), 640);
        EXPECT_EQ(bitmapBytesPerRow(ctx), 640u * 4);
        // Scratch memory is not checked for its starting content. A copy-mode fill over the full
        // area replaces whatever is there, and only after that are the pixels read.
        setBlendMode(ctx, BlendMode::copy);
        setFillColor(ctx, colour);
        fillRect(ctx, Rect{{0, 0}, {640, 480}});
        const auto* bytes = static_cast<const unsigned char*>(bitmapData(ctx));
        const unsigned char g = bytes[1], a = bytes[3];
        EXPECT_EQ(g, 255);
        EXPECT_EQ(a, 255);
        // Compares the first pixel with the last, at byte 4 * (307200 - 1), to show that the fill
        // reached both ends of the buffer.
        EXPECT_EQ(std::memcmp(bytes, bytes + 4 * (640 * 480 - 1), 4), 0);
        release(ctx);
    }
    EXPECT_EQ(createScratchBitmapContext(0, 10, BitmapLayout::alphaLast), nullptr);
    release(colour);
    release(space);
}

TEST(BitmapTest, PixelByteOrderOfBothLayouts) {
    // Both rows spell opaque red. As a 32-bit word with alpha first it is 0xFFFF0000, stored
    // lowest byte first as blue, green, red, alpha; the other layout stores red, green, blue,
    // alpha.
    struct Case {
        BitmapLayout layout;
        unsigned char bytes[4];
    } cases[] = {{BitmapLayout::alphaFirstLittleEndian, {0x00, 0x00, 0xFF, 0xFF}},
                 {BitmapLayout::alphaLast, {0xFF, 0x00, 0x00, 0xFF}}};
    for (const Case& c : cases) {
        std::vector<unsigned char> memory(4 * 4 * 3, 0x11); // rows of 16 bytes, 3 rows
        Context* ctx = createBitmapContext(memory.data(), 2, 3, 16, c.layout);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(bitmapData(ctx), memory.data());
        // Top-left pixel in the y-up default space is at y = height - 1.
        const double red[4] = {1, 0, 0, 1};
        ColorSpace* space = createDeviceRGBColorSpace();
        Color* color = createColor(space, red);
        setFillColor(ctx, color);
        fillRect(ctx, Rect{{0, 2}, {1, 1}});
        release(ctx); // the caller's memory holds the drawing after release
        release(color);
        release(space);
        EXPECT_EQ(0, std::memcmp(memory.data(), c.bytes, 4)) << static_cast<int>(c.layout);
        // Two pixels take 8 of each row's 16 bytes, so index 8 is the first padding byte of the
        // top row and must keep its filler value.
        EXPECT_EQ(memory[8], 0x11); // padding past the row's pixels is left alone
    }
}

TEST(BitmapTest, CopiedPixelsLandWhereAskedTrimmedToBothBitmaps) {
    for (BitmapLayout layout : {BitmapLayout::alphaFirstLittleEndian, BitmapLayout::alphaLast}) {
        // Source pixel (x, y) holds bytes x, y, 7, 255; the target starts all zero.
        std::vector<unsigned char> source(8 * 6 * 4);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                unsigned char* p = &source[(y * 8 + x) * 4];
                p[0] = static_cast<unsigned char>(x);
                p[1] = static_cast<unsigned char>(y);
                p[2] = 7;
                p[3] = 255;
            }
        // This context works on the vector's own memory, so it has to be released before the
        // vector goes at the end of the iteration. A row size of 0 gives 8 * 4 = 32 bytes here,
        // matching the indexing above.
        Context* from = createBitmapContext(source.data(), 8, 6, 0, layout);
        Context* to = createBitmapContext(nullptr, 6, 5, 0, layout);
        ASSERT_TRUE(from && to);
        // 4 by 3 from (2, 1) to (3, 3): only 3 by 2 fits in the target.
        EXPECT_TRUE(copyBitmapPixels(to, 3, 3, from, 2, 1, 4, 3));
        // Wholly outside, or with sizes that would overflow: nothing to copy, nothing broken.
        EXPECT_TRUE(copyBitmapPixels(to, -100, 0, from, 0, 0, 50, 50));
        EXPECT_TRUE(copyBitmapPixels(to, INT32_MAX, INT32_MAX, from, INT32_MIN, 0, INT32_MAX, 1));
        const auto* bytes = static_cast<const unsigned char*>(bitmapData(to));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const unsigned char* p = bytes + (y * 6 + x) * 4;
                // The target is 6 by 5, so a copy placed at (3, 3) can only fill columns 3 to 5
                // and rows 3 and 4.
                const bool inside = x >= 3 && y >= 3;
                // Target (x, y) came from source (x - 3 + 2, y - 3 + 1), that is (x - 1, y - 2).
                // The corner (5, 4) therefore holds 4, 2, 7, 255.
                const int expected[4] = {inside ? x - 1 : 0, inside ? y - 2 : 0, inside ? 7 : 0,
                                         inside ? 255 : 0};
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(p[c], expected[c]) << x << ", " << y << " byte " << c;
            }
        // Drawing afterwards sees the copied pixels: a half-transparent fill over them.
        setFillRgba(to, 0, 0, 0, 0.5);
        fillRect(to, Rect{{0, 0}, {6, 5}});
        bytes = static_cast<const unsigned char*>(bitmapData(to));
        // Pixel (5, 4) was copied and is opaque, so half-transparent black leaves its alpha at
        // 255. Pixel (2, 4) lies left of the copied block and takes only the fill's own alpha.
        EXPECT_EQ(bytes[(4 * 6 + 5) * 4 + 3], 255) << "over the copied pixel";
        EXPECT_EQ(bytes[(4 * 6 + 2) * 4 + 3], 128) << "over an empty one";
        release(from);
        release(to);
    }
    // False means the copy was refused, whereas a copy trimmed to nothing still returned true
    // above. Callers can tell the two apart.
    Context* a = createBitmapContext(nullptr, 4, 4, 0, BitmapLayout::alphaLast);
    Context* b = createBitmapContext(nullptr, 4, 4, 0, BitmapLayout::alphaFirstLittleEndian);
    EXPECT_FALSE(copyBitmapPixels(a, 0, 0, b, 0, 0, 4, 4)); // layouts differ
    EXPECT_FALSE(copyBitmapPixels(a, 0, 0, a, 1, 1, 2, 2)); // one bitmap
    EXPECT_FALSE(copyBitmapPixels(a, 0, 0, nullptr, 0, 0, 4, 4));
    release(a);
    release(b);
}

TEST(BitmapTest, RefusesSizesThatMakeNoBitmap) {
    struct Case {
        int width, height;
        std::size_t bytesPerRow;
    } cases[] = {{0, 10, 0}, {10, -1, 0}, {10, 10, 39}, {10, 10, 42}, {1 << 20, 1 << 20, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(
            createBitmapContext(nullptr, c.width, c.height, c.bytesPerRow, BitmapLayout::alphaLast),
            nullptr)
            << c.width << "x" << c.height << " / " << c.bytesPerRow;
}

TEST(BitmapTest, SingularTransformDrawsNothingAndRestores) {
    Context* ctx = topDownBitmap(10, 10);
    saveGState(ctx);
    // Scaling x by 0 flattens the plane to a line, so the transform has no inverse. A cairo
    // context given such a matrix, or one restore too many, stays in error and ignores later
    // drawing; the last fill shows that this context still paints.
    scaleCTM(ctx, 0, 1);
    fillRect(ctx, Rect{{0, 0}, {10, 10}});
    restoreGState(ctx);
    restoreGState(ctx); // unmatched: nothing happens
    EXPECT_EQ(pixelAt(ctx, 5, 5).a, 0);
    fillRect(ctx, Rect{{0, 0}, {10, 10}});
    EXPECT_EQ(pixelAt(ctx, 5, 5).a, 255);
    release(ctx);
}

} // namespace
