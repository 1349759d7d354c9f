#include "zel/design/Knob.h"

#include "Degrees.h"
#include "RoleShades.h"
#include "RoundPen.h"
#include "zel/gdiplus/Gdiplus.h"

#include <algorithm>
#include <cmath>

namespace zel::design::win {

using namespace Gdiplus;

namespace {

// A point at `degrees` and `distance` from the knob's centre; angles run counter-clockwise
// on screen (225 lower left, 90 up, -45 lower right).
PointF polar(double degrees, double distance) {
    const double t = radians(degrees);
    return PointF(static_cast<float>(distance * std::cos(t)),
                  static_cast<float>(-distance * std::sin(t)));
}

void drawRadial(Graphics& g, const Pen& pen, double degrees, double inner, double outer) {
    const PointF from = polar(degrees, inner);
    const PointF to = polar(degrees, outer);
    g.DrawLine(&pen, from.X, from.Y, to.X, to.Y);
}

} // namespace

void drawKnob(Graphics& g, float cx, float cy, float radius, double value, ColorRole role,
              bool large) {
    if (!(std::isfinite(cx) && std::isfinite(cy) && std::isfinite(radius) && radius > 0))
        return;
    const GraphicsState state = g.Save();
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // Drawn in a design space where the face's edge is at distance D from the origin.
    const float D = large ? 60 : 40;
    g.TranslateTransform(cx, cy);
    g.ScaleTransform(radius / D, radius / D);

    // Drop shadow: a circle of radius D + 9 around (0, 13), darkest near (2, 8).
    GraphicsPath shadow;
    shadow.AddEllipse(RectF(-D - 9, -D + 4, 2 * D + 18, 2 * D + 18));
    PathGradientBrush shadowBrush(&shadow);
    shadowBrush.SetCenterPoint(PointF(2, 8));
    shadowBrush.SetCenterColor(Color(170, 0, 0, 0));
    shadowBrush.SetSurroundColor(Color(0, 0, 0, 0));
    g.FillPath(&shadowBrush, &shadow);

    const LinearGradientBrush bezel(PointF(-D, -D), PointF(D, D), Color(255, 30, 32, 33),
                                    Color(255, 2, 3, 3));
    g.FillEllipse(&bezel, RectF(-D - 1, -D - 1, 2 * D + 2, 2 * D + 2));

    const RectF faceRect(-D, -D, 2 * D, 2 * D);
    LinearGradientBrush face(PointF(-0.7f * D, -D), PointF(0.5f * D, D), Color(), Color());
    const Color faceStops[] = {Color(255, 37, 39, 40), Color(255, 24, 26, 27),
                               Color(255, 8, 10, 11), Color(255, 3, 4, 4)};
    const float facePositions[] = {0, 0.28f, 0.72f, 1};
    face.SetInterpolationColors(faceStops, facePositions, 4);
    g.FillEllipse(&face, faceRect);

    const KnobRingShades ring = knobRingShades(role);
    const LinearGradientBrush ringBrush(PointF(-D, -D), PointF(D, D), ring.start, ring.end);
    const Pen ringPen(&ringBrush, large ? 2.35f : 1.75f);
    g.DrawEllipse(&ringPen, faceRect);

    // Over the top of the face, from its left side to its upper right.
    const Pen highlight(Color(38, 234, 240, 240), 0.65f);
    g.DrawArc(&highlight, 2 - D, 2 - D, 2 * D - 4, 2 * D - 4, 195, 110);

    // Eleven ticks from 225 to -45 degrees, major at both ends and in the middle.
    const double outer = large ? 78 : 55;
    const RoundPen major(Color(245, 229, 233, 233), 1.7f);
    const RoundPen minor(Color(224, 229, 233, 233), 1.25f);
    for (int i = 0; i <= 10; ++i) {
        const bool isMajor = i == 0 || i == 5 || i == 10;
        drawRadial(g, isMajor ? major : minor, 225.0 - 27.0 * i, outer - (isMajor ? 10 : 6), outer);
    }

    const double v = std::isfinite(value) ? value : 0;
    const double pointer = v < 0 ? 225.0 : 225.0 - 270.0 * std::min(v, 1.0);
    const double inner = 0.57 * D, tip = D - 5;
    const RoundPen pointerShadow(Color(120, 0, 0, 0), large ? 4.9f : 3.8f);
    drawRadial(g, pointerShadow, pointer, inner, tip);
    const RoundPen pointerPen(Color(255, 245, 246, 244), large ? 3.5f : 2.6f);
    drawRadial(g, pointerPen, pointer, inner, tip);

    g.Restore(state);
}

} // namespace zel::design::win
