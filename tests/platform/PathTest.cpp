/*
 * Builds paths from arcs, lines, curves and rectangles and checks them in three ways: the list of
 * elements, the current point and the bounding box. Arcs get the most attention, since their
 * start, end, direction and joining line all depend on the angles and the flag. A null transform
 * leaves coordinates as given. Paths are held by owning pointers, so a test that stops early still
 * releases them.
 */
#include "zel/platform/Path.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zel::platform;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct PathDeleter {
    void operator()(Path* p) const { release(p); }
};
using PathPtr = std::unique_ptr<Path, PathDeleter>;

double radians(double degrees) {
    return degrees * kPi / 180;
}

} // namespace

TEST(PathTest, ArcThroughEllipseTransformRunsFromStartToEndAngle) {
    // The arc of a 256 x 256 box at (39, 44) from 210 degrees over 60 degrees (y-down space).
    PathPtr path(createMutablePath());
    // Maps the unit circle to radius 128 around (39 + 128, 44 + 128) = (167, 172). At 210 degrees
    // that gives x = 167 - 110.85 = 56.15 and y = 172 - 64 = 108; at 270 degrees it gives (167,
    // 44).
    const Transform ellipse{128, 0, 0, 128, 167, 172};
    addArc(path.get(), &ellipse, 0, 0, 1, radians(210), radians(270), false);
    const auto elements = pathElements(path.get());
    // Stops the test here if the list is too short, as front() on an empty vector is undefined.
    ASSERT_GE(elements.size(), 2u);
    EXPECT_EQ(elements.front().kind, PathElementKind::moveTo);
    EXPECT_NEAR(elements.front().points[0].x, 56.15, 0.01);
    EXPECT_NEAR(elements.front().points[0].y, 108.0, 0.01);
    EXPECT_NEAR(currentPoint(path.get()).x, 167.0, 1e-9);
    EXPECT_NEAR(currentPoint(path.get()).y, 44.0, 1e-9);
    // The arc bulges towards the upper left of the chord, never past the circle.
    const Rect bounds = boundingBox(path.get());
    EXPECT_NEAR(bounds.origin.y, 44.0, 1e-6);
    EXPECT_NEAR(bounds.origin.x, 56.15, 0.01);
}

TEST(PathTest, ArcDirectionFollowsClockwiseFlag) {
    // From angle 0 to -90 degrees: counter-clockwise goes the long way through +90 degrees.
    struct Case {
        // True means falling angles: 0 to -90 directly, where y never rises above 0. False means
        // rising angles: 0 through 90 and 180 to 270, which passes y = 1. Both end at (0, -1).
        bool clockwise;
        double expectedMaxY;
    } cases[] = {{true, 0.0}, {false, 1.0}};
    for (const Case& c : cases) {
        PathPtr path(createMutablePath());
        addArc(path.get(), nullptr, 0, 0, 1, 0, radians(-90), c.clockwise);
        const Rect b = boundingBox(path.get());
        EXPECT_NEAR(b.origin.y + b.size.height, c.expectedMaxY, 1e-9) << c.clockwise;
        EXPECT_NEAR(currentPoint(path.get()).y, -1.0, 1e-9);
    }
}

TEST(PathTest, ArcJoinsCurrentPointWithALine) {
    PathPtr path(createMutablePath());
    moveTo(path.get(), nullptr, -5, 0);
    // The arc starts at (2, 0), away from the current point (-5, 0), so a line to its start comes
    // before the curve.
    addArc(path.get(), nullptr, 0, 0, 2, 0, radians(90), false);
    const auto elements = pathElements(path.get());
    ASSERT_GE(elements.size(), 3u);
    EXPECT_EQ(elements[1].kind, PathElementKind::lineTo);
    EXPECT_DOUBLE_EQ(elements[1].points[0].x, 2.0);
    EXPECT_DOUBLE_EQ(elements[1].points[0].y, 0.0);
}

TEST(PathTest, BoundingBoxFollowsCurvesNotControlPoints) {
    PathPtr path(createMutablePath());
    moveTo(path.get(), nullptr, 0, 0);
    addCurveTo(path.get(), nullptr, 0, 100, 100, 100, 100, 0);
    const Rect b = boundingBox(path.get());
    EXPECT_DOUBLE_EQ(b.origin.x, 0);
    EXPECT_DOUBLE_EQ(b.size.width, 100);
    // With control points at y = 100 the curve's height is 300t(1 - t), which peaks at 75 for t =
    // 0.5. A box around the control points would be 100 high.
    EXPECT_NEAR(b.size.height, 75, 1e-9);

    PathPtr ellipse(createPathWithEllipseInRect(Rect{{10, 20}, {30, 40}}, nullptr));
    const Rect e = boundingBox(ellipse.get());
    EXPECT_NEAR(e.origin.x, 10, 1e-9);
    EXPECT_NEAR(e.origin.y, 20, 1e-9);
    EXPECT_NEAR(e.size.width, 30, 1e-9);
    EXPECT_NEAR(e.size.height, 40, 1e-9);
}

TEST(PathTest, EmptinessAndCurrentPoint) {
    PathPtr path(createMutablePath());
    EXPECT_TRUE(isEmpty(path.get()));
    // A path without elements has the null rectangle as its box, which is to be told apart from an
    // empty box at the origin.
    EXPECT_TRUE(isNullRect(boundingBox(path.get())));
    addLineTo(path.get(), nullptr, 4, 4); // no current point: nothing is added
    EXPECT_TRUE(isEmpty(path.get()));

    moveTo(path.get(), nullptr, 1, 2);
    addLineTo(path.get(), nullptr, 5, 2);
    addLineTo(path.get(), nullptr, 5, 6);
    EXPECT_FALSE(isEmpty(path.get()));
    EXPECT_DOUBLE_EQ(currentPoint(path.get()).x, 5);
    closeSubpath(path.get());
    EXPECT_DOUBLE_EQ(currentPoint(path.get()).x, 1); // back at the figure's start
    EXPECT_DOUBLE_EQ(currentPoint(path.get()).y, 2);
}

TEST(PathTest, CopiesAreIndependentAndTransformed) {
    PathPtr path(createPathWithRect(Rect{{0, 0}, {10, 5}}, nullptr));
    PathPtr copy(createMutableCopy(path.get()));
    // The corner (0, 0) goes to ((0 + 3) x 2, (0 + 4) x 2) = (6, 8) and (10, 5) to (26, 18), hence
    // a size of 20 x 10.
    const Transform shift = translated(scaled(identityTransform(), 2, 2), 3, 4);
    PathPtr moved(createCopyByTransformingPath(path.get(), &shift));
    // Added after both copies were made: the copy's box grows to 101 wide while the original stays
    // at 10.
    addRect(copy.get(), nullptr, Rect{{100, 100}, {1, 1}});

    const Rect original = boundingBox(path.get());
    EXPECT_DOUBLE_EQ(original.size.width, 10);
    EXPECT_DOUBLE_EQ(boundingBox(copy.get()).size.width, 101);
    // scaled(translated) order: the point is translated first, then scaled by 2.
    const Rect m = boundingBox(moved.get());
    EXPECT_DOUBLE_EQ(m.origin.x, 6);
    EXPECT_DOUBLE_EQ(m.origin.y, 8);
    EXPECT_DOUBLE_EQ(m.size.width, 20);
    EXPECT_DOUBLE_EQ(m.size.height, 10);
}

TEST(PathTest, NonFiniteArcAnglesGiveADegenerateArcNotACrash) {
    PathPtr path(createMutablePath());
    addArc(path.get(), nullptr, 0, 0, 1, 0, NAN, false);
    EXPECT_FALSE(isEmpty(path.get()));
    // The call has to return. Bringing such an angle into range one turn at a time would never
    // end, because taking 2 pi from 1e300 leaves it unchanged in a double.
    addArc(path.get(), nullptr, 0, 0, 1, 0, 1e300, false);
    EXPECT_FALSE(isEmpty(path.get()));
}
