#include "Pixels.h"
#include "zel/gdiplus/Gdiplus.h"
#include "zel/platform/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Gdiplus;
using zel::platform::PathElement;
using zel::platform::PathElementKind;

namespace {

// A y-down bitmap of its own with a Graphics on it.
class Canvas {
public:
    Canvas(int width, int height) : context(topDownBitmap(width, height)), graphics(context) {}
    ~Canvas() { zel::platform::release(context); }
    Rgba at(int x, int y) { return pixelAt(context, x, y); }

    zel::platform::Context* context;
    Graphics graphics;
};

const Rgba kClear{0, 0, 0, 0};

TEST(GraphicsState, SavesArePoppedByRestoreAndByTheDestructor) {
    zel::platform::Context* context = topDownBitmap(10, 10);
    const zel::platform::Transform start = zel::platform::getCTM(context);
    {
        Graphics g(context);
        EXPECT_EQ(g.Save(), 0u);
        g.TranslateTransform(3, 0);
        EXPECT_EQ(g.Save(), 1u);
        g.TranslateTransform(3, 0);
        g.Restore(5); // at depth 2: nothing
        EXPECT_EQ(g.saveDepth, 2u);
        EXPECT_DOUBLE_EQ(zel::platform::getCTM(context).tx, start.tx + 6);
    }
    EXPECT_DOUBLE_EQ(zel::platform::getCTM(context).tx, start.tx);
    {
        Graphics g(context);
        for (int i = 0; i < 3; ++i) {
            g.Save();
            g.ScaleTransform(2, 2);
        }
        g.Restore(0);
        EXPECT_EQ(g.saveDepth, 0u);
        EXPECT_DOUBLE_EQ(zel::platform::getCTM(context).a, start.a);
        g.Save();
        g.Restore(1); // not below the depth: nothing
        EXPECT_EQ(g.saveDepth, 1u);
    }
    EXPECT_DOUBLE_EQ(zel::platform::getCTM(context).d, start.d);
    zel::platform::release(context);
}

std::vector<PathElement> elements(const GraphicsPath& p) {
    return zel::platform::pathElements(p.platformPath());
}

TEST(GraphicsPathTest, AddLineJoinsOnlyWhereTheEndsDiffer) {
    GraphicsPath joined;
    joined.AddLine(0, 0, 10, 0);
    joined.AddLine(10, 0, 10, 5);
    ASSERT_EQ(elements(joined).size(), 3u); // move, two lines
    EXPECT_EQ(elements(joined)[2].points[0].y, 5);

    GraphicsPath gap;
    gap.AddLine(0, 0, 10, 0);
    gap.AddLine(20, 0, 30, 0);
    const auto e = elements(gap);
    ASSERT_EQ(e.size(), 4u); // move and three lines
    EXPECT_EQ(e[2].kind, PathElementKind::lineTo);
    EXPECT_EQ(e[2].points[0].x, 20); // the middle one from (10, 0) to (20, 0)
    EXPECT_EQ(e[3].points[0].x, 30);

    GraphicsPath nan;
    nan.AddLine(0, 0, std::nanf(""), 0);
    nan.AddLine(std::nanf(""), 0, 5, 5);
    EXPECT_EQ(elements(nan).size(), 4u); // NaN is never the same point
}

TEST(GraphicsPathTest, ArcsRunClockwiseForPositiveSweepsOnTheInscribedEllipse) {
    GraphicsPath arc;
    arc.AddArc(39, 44, 256, 256, 210, 60);
    const auto e = elements(arc);
    ASSERT_GE(e.size(), 2u);
    EXPECT_NEAR(e.front().points[0].x, 167 - 128 * std::cos(M_PI / 6), 1e-3); // 56.1
    EXPECT_NEAR(e.front().points[0].y, 108, 1e-3);
    EXPECT_NEAR(zel::platform::currentPoint(arc.platformPath()).x, 167, 1e-3);
    EXPECT_NEAR(zel::platform::currentPoint(arc.platformPath()).y, 44, 1e-3);
    const RectF b = arc.GetBounds();
    EXPECT_NEAR(b.Y, 44, 1e-3); // the short way over the top, not round the bottom
    EXPECT_NEAR(b.Y + b.Height, 108, 1e-3);

    GraphicsPath back;
    back.AddArc(0, 0, 100, 100, 0, -90);
    EXPECT_NEAR(elements(back).front().points[0].x, 100, 1e-4);
    EXPECT_NEAR(zel::platform::currentPoint(back.platformPath()).x, 50, 1e-4);
    EXPECT_NEAR(zel::platform::currentPoint(back.platformPath()).y, 0, 1e-4);
    const RectF bb = back.GetBounds();
    EXPECT_NEAR(bb.X, 50, 1e-3);
    EXPECT_NEAR(bb.Y + bb.Height, 50, 1e-3);

    // A path with a current point gets a straight line to the arc's start.
    GraphicsPath joined;
    joined.AddLine(0, 0, 10, 0);
    joined.AddArc(0, 0, 100, 100, 0, 90);
    EXPECT_EQ(elements(joined)[2].kind, PathElementKind::lineTo);
    EXPECT_NEAR(elements(joined)[2].points[0].x, 100, 1e-4);
}

TEST(GraphicsPathTest, BeziersEllipsesBoundsTransformsAndClones) {
    GraphicsPath p;
    EXPECT_EQ(p.GetBounds().Width, 0);
    p.AddBezier(0, 0, 0, 40, 40, 40, 40, 0);
    const RectF b = p.GetBounds();
    EXPECT_NEAR(b.Height, 30, 1e-3); // the curve's extreme, not its control points
    p.CloseFigure();
    EXPECT_EQ(elements(p).back().kind, PathElementKind::close);

    p.AddEllipse(RectF(100, 100, 20, 10));
    Matrix m;
    m.Translate(5, -5);
    GraphicsPath* copy = p.Clone();
    p.Transform(&m);
    EXPECT_NEAR(p.GetBounds().X, 5, 1e-3);
    EXPECT_NEAR(p.GetBounds().Y + p.GetBounds().Height, 105, 1e-3);
    EXPECT_NEAR(copy->GetBounds().X, 0, 1e-3); // the clone kept its own figures
    EXPECT_NEAR(copy->GetBounds().Width, 120, 1e-3);
    delete copy;
}

// The painted extent of a horizontal line along row y: first and last columns with ink.
std::pair<int, int> inkAlongRow(Canvas& c, int y, int width) {
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
        if (c.at(x, y).a > 127) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

TEST(Stroking, RoundCapsReachHalfTheWidthPastTheEndsAndButtCapsStopThere) {
    for (std::uint8_t round : {0, 1}) {
        Canvas c(100, 40);
        Pen pen(Color(255, 0, 0, 0), 9);
        pen.round = round;
        c.graphics.DrawLine(&pen, 20, 20, 60, 20);
        const auto [first, last] = inkAlongRow(c, 20, 100);
        EXPECT_EQ(first, round ? 16 : 20) << int(round); // 15.5 rounds into pixel 16 at half cover
        EXPECT_EQ(last, round ? 63 : 59) << int(round);
        EXPECT_EQ(c.at(40, 16).a, 255); // the band from 15.5 to 24.5
        EXPECT_EQ(c.at(40, 14).a, 0);
    }
}

TEST(Stroking, ATranslucentPenCrossingItselfShowsOneAlpha) {
    Canvas c(60, 60);
    Pen pen(Color(128, 0, 0, 255), 6);
    GraphicsPath cross;
    cross.AddLine(10, 10, 50, 50);
    cross.AddLine(50, 50, 50, 10);
    cross.AddLine(50, 10, 10, 50);
    c.graphics.DrawPath(&pen, &cross);
    const Rgba crossing = c.at(30, 30);
    const Rgba single = c.at(20, 20);
    EXPECT_TRUE(near(crossing, single, 1)) << crossing << " vs " << single;
    EXPECT_NEAR(single.a, 128, 1);
}

TEST(Stroking, APenFromAGradientBrushShowsTheGradientAcrossTheStroke) {
    Canvas c(100, 20);
    LinearGradientBrush brush(PointF(0, 0), PointF(100, 0), Color(255, 255, 0, 0),
                              Color(255, 0, 0, 255));
    Pen pen(&brush, 8);
    c.graphics.DrawLine(&pen, 0, 10, 100, 10);
    EXPECT_TRUE(near(c.at(1, 10), Rgba{252, 0, 3, 255}, 3)) << c.at(1, 10);
    EXPECT_TRUE(near(c.at(98, 10), Rgba{3, 0, 252, 255}, 3)) << c.at(98, 10);
    EXPECT_EQ(c.at(50, 2), kClear);
}

TEST(Brushes, LinearGradientStopsBeforeInsideAndAfterTheAxis) {
    Canvas c(10, 140);
    LinearGradientBrush brush(PointF(0, 20), PointF(0, 120), Color(255, 255, 0, 0),
                              Color(255, 0, 0, 255));
    const Color colors[3] = {Color(255, 255, 0, 0), Color(255, 0, 255, 0), Color(255, 0, 0, 255)};
    const float positions[3] = {0, 0.5f, 1};
    brush.SetInterpolationColors(colors, positions, 3);
    EXPECT_EQ(brush.colors.size(), 3u);
    EXPECT_EQ(brush.positions.size(), 3u);
    c.graphics.FillRectangle(&brush, RectF(0, 0, 10, 140));
    EXPECT_EQ(c.at(5, 5), (Rgba{255, 0, 0, 255})); // before the axis: the first stop
    EXPECT_TRUE(near(c.at(5, 70), Rgba{0, 255, 0, 255}, 3)) << c.at(5, 70);
    EXPECT_TRUE(near(c.at(5, 45), Rgba{127, 127, 0, 255}, 4)) << c.at(5, 45);
    EXPECT_EQ(c.at(5, 135), (Rgba{0, 0, 255, 255})); // after: the last stop
}

TEST(Brushes, PathGradientCentreAndSurround) {
    Canvas c(100, 100);
    GraphicsPath circle;
    circle.AddEllipse(RectF(10, 10, 80, 80));
    PathGradientBrush brush(&circle);
    brush.SetCenterPoint(PointF(40, 50));
    brush.SetCenterColor(Color(255, 255, 255, 255));
    brush.SetSurroundColor(Color(255, 0, 0, 255));
    c.graphics.FillRectangle(&brush, RectF(0, 0, 100, 100));
    EXPECT_TRUE(near(c.at(40, 50), Rgba{255, 255, 255, 255}, 4)) << c.at(40, 50);
    EXPECT_TRUE(near(c.at(89, 50), Rgba{0, 0, 255, 255}, 8)) << c.at(89, 50);
    EXPECT_EQ(c.at(2, 2), (Rgba{0, 0, 255, 255})); // outside the ellipse the surround goes on
    EXPECT_GT(c.at(60, 50).r, c.at(80, 50).r);
}

TEST(Clearing, ClearReplacesPixelsInsideTheClipOnly) {
    Canvas c(20, 20);
    SolidBrush red(Color(255, 255, 0, 0));
    c.graphics.FillRectangle(&red, RectF(0, 0, 20, 20));
    const GraphicsState s = c.graphics.Save();
    c.graphics.IntersectClip(RectF(5, 5, 10, 10));
    c.graphics.Clear(Color(0, 0, 0, 0));
    c.graphics.Restore(s);
    EXPECT_EQ(c.at(10, 10), kClear);
    EXPECT_EQ(c.at(2, 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(c.at(16, 10), (Rgba{255, 0, 0, 255}));
    c.graphics.Clear(Color(128, 0, 255, 0)); // copied as it is, not blended over the red
    EXPECT_TRUE(near(c.at(2, 2), Rgba{0, 128, 0, 128}, 1)) << c.at(2, 2);
}

TEST(Shapes, RectanglesAndEllipsesFillAndStrokeTheirOutlines) {
    Canvas c(60, 60);
    SolidBrush green(Color(255, 0, 255, 0));
    c.graphics.FillEllipse(&green, RectF(10, 10, 40, 40));
    EXPECT_EQ(c.at(30, 30), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(c.at(12, 12), kClear); // the corner outside the ellipse
    Pen black(Color(), 2);
    c.graphics.DrawRectangle(&black, RectF(5, 5, 50, 50));
    EXPECT_EQ(c.at(5, 30), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(c.at(8, 30), kClear);
    c.graphics.DrawEllipse(&black, RectF(10, 10, 40, 40));
    EXPECT_EQ(c.at(10, 30).a, 255);
    c.graphics.DrawArc(&black, 10, 10, 40, 40, 0, 90);
    GraphicsPath p;
    p.AddLine(0, 58, 60, 58);
    c.graphics.FillPath(&green, &p); // a two-point figure fills nothing
    EXPECT_EQ(c.at(30, 58), kClear);
}

} // namespace
