/*
 * Draws the meter in three separate passes, face, scale and needle, which share nothing but the
 * design-space constants. Each pass saves the graphics state, maps the design space into the
 * caller's rectangle, draws at fixed design coordinates and restores the state, so the passes line
 * up only when they are given the same rectangle. The face has to come first, because its opaque
 * fill covers what was drawn there before.
 */
#include "zel/design/ArcVU.h"

#include "Degrees.h"
#include "RoundPen.h"
#include "zel/design/Palette.h"
#include "zel/design/Text.h"
#include "zel/gdiplus/Gdiplus.h"

#include <algorithm>
#include <cmath>

namespace zel::design::win {

using namespace Gdiplus;

namespace {

constexpr float kWidth = 334;
constexpr float kHeight = 182;
constexpr float kPivotX = 167;
constexpr float kPivotY = 172;
const RectF kArcBounds(39, 44, 256, 256); // radius 128 around the pivot

} // namespace

namespace detail {

bool arcVUTransform(Graphics& g, const RectF& rect) {
    const float x = rect.X, y = rect.Y, w = rect.Width, h = rect.Height;
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0 &&
          h > 0))
        return false;
    // The tighter side sets the scale, so the whole design fits and the other side gets equal
    // margins: 668 by 400 gives min(2, 2.198) = 2 and a margin of (400 - 364) / 2 = 18 above and
    // below.
    const float s = std::min(w / kWidth, h / kHeight);
    // Both calls prepend to the transform, so points are scaled first and then moved. In the other
    // order the offset would itself be multiplied by s.
    g.TranslateTransform((w - kWidth * s) / 2 + x, (h - kHeight * s) / 2 + y);
    g.ScaleTransform(s, s);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    return true;
}

} // namespace detail

void drawArcVUFace(Graphics& g, const RectF& rect) {
    const GraphicsState state = g.Save();
    if (detail::arcVUTransform(g, rect)) {
        const LinearGradientBrush face(PointF(0, 0), PointF(kWidth, kHeight),
                                       Color(255, 14, 18, 20), Color(255, 5, 7, 8));
        g.FillRectangle(&face, RectF(0, 0, kWidth, kHeight));
        const Pen border(Color(255, 52, 61, 65), 0.9f);
        g.DrawRectangle(&border, RectF(0.5f, 0.5f, kWidth - 1, kHeight - 1));

        // Cyan over the left half of the scale, amber 20 degrees right of the top, magenta
        // the last 40.
        const Pen low(cyan, 3.5f), mid(amber, 3.5f), high(magenta, 3.5f);
        // DrawArc takes a start and a sweep, not an end: 210 + 60 = 270, 270 + 20 = 290, 290 + 40
        // = 330. The arcs meet without gaps, but the sweeps must be changed by hand if an end of
        // the scale moves.
        g.DrawArc(&low, kArcBounds.X, kArcBounds.Y, kArcBounds.Width, kArcBounds.Height,
                  static_cast<float>(kArcVULeftAngle), 60);
        g.DrawArc(&mid, kArcBounds.X, kArcBounds.Y, kArcBounds.Width, kArcBounds.Height, 270, 20);
        g.DrawArc(&high, kArcBounds.X, kArcBounds.Y, kArcBounds.Width, kArcBounds.Height, 290, 40);
    }
    g.Restore(state);
}

void drawArcVUScale(Graphics& g, const RectF& rect, const ArcVUMark* marks, std::size_t count) {
    if (!marks || count == 0)
        return;
    const GraphicsState state = g.Save();
    if (detail::arcVUTransform(g, rect)) {
        const RoundPen tick(Color(255, 205, 216, 220), 1);
        const Color labelColour(255, 190, 202, 207);
        for (std::size_t i = 0; i < count; ++i) {
            const ArcVUMark& mark = marks[i];
            // NaN compares false with both limits, so without the isfinite test it would get
            // through to the drawing.
            if (!std::isfinite(mark.angle) || mark.angle < kArcVULeftAngle ||
                mark.angle > kArcVURightAngle)
                continue;
            const double c = std::cos(radians(mark.angle));
            const double s = std::sin(radians(mark.angle));
            // Whole design units from the pivot (halves away from zero), so ticks and labels
            // sit on the same grid at every angle.
            auto at = [&](double r, double unit) {
                // At 210 degrees the inner tick end has 119 * -0.866 = -103.06, rounded to -103,
                // so its x is 167 - 103 = 64.
                return static_cast<float>(std::round(r * unit));
            };
            g.DrawLine(&tick, kPivotX + at(119, c), kPivotY + at(119, s), kPivotX + at(139, c),
                       kPivotY + at(139, s));
            if (mark.label) {
                const float lx = kPivotX + at(155, c), ly = kPivotY + at(155, s);
                // The 36 by 18 box only fixes the centre at (lx, ly); drawText does not clip, so a
                // longer label spills evenly to both sides.
                drawText(g, mark.label, RectF(lx - 18, ly - 9, 36, 18), 11, labelColour, false,
                         false);
            }
        }
    }
    g.Restore(state);
}

void drawArcVUNeedle(Graphics& g, const RectF& rect, double angle) {
    const GraphicsState state = g.Save();
    if (detail::arcVUTransform(g, rect)) {
        // std::clamp would hand NaN back unchanged, hence the test before it.
        const double a =
            std::isfinite(angle) ? std::clamp(angle, kArcVULeftAngle, kArcVURightAngle) : 270.0;
        const RoundPen needle(Color(255, 242, 245, 244), 1.8f);
        // Screen y grows downward and the sine is negative from 210 to 330, so the tip stays above
        // the pivot: 270 puts it at (167, 30). It is not rounded as the ticks are, so small
        // changes of angle still move it.
        g.DrawLine(&needle, kPivotX, kPivotY,
                   static_cast<float>(kPivotX + 142 * std::cos(radians(a))),
                   static_cast<float>(kPivotY + 142 * std::sin(radians(a))));
        const SolidBrush hub(Color(255, 210, 219, 222));
        g.FillEllipse(&hub, RectF(kPivotX - 3, kPivotY - 3, 6, 6));
    }
    g.Restore(state);
}

} // namespace zel::design::win
