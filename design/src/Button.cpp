/*
 * Paints a push button from back to front: shadow, body, accent line, label. One rounded outline
 * serves both shadow and body, and the role colours the accent in both states but the body only
 * when lit. The clip and smoothing mode set on the way are undone by the final Restore.
 */
#include "zel/design/Button.h"

#include "RoleShades.h"
#include "RoundPen.h"
#include "zel/design/Text.h"
#include "zel/gdiplus/Gdiplus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace zel::design::win {

using namespace Gdiplus;

namespace {

struct GlowStroke {
    std::uint8_t alpha;
    float width;
};

// Widest and faintest first, so each narrower stroke lies on top.
constexpr GlowStroke kLitAccent[] = {{46, 9}, {87, 6}, {140, 3.8f}, {255, 2}};
constexpr GlowStroke kUnlitAccent = {120, 1.3f};

bool finite(const RectF& r) {
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) &&
           std::isfinite(r.Height);
}

} // namespace

void drawButton(Graphics& g, const RectF& rect, const wchar_t* label, ColorRole role, bool lit) {
    const float x = rect.X, y = rect.Y, w = rect.Width, h = rect.Height;
    if (!finite(rect) || w < 16 || h < 16)
        return;
    const GraphicsState state = g.Save();
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // Glow and shadow spill at most 5 units past the rectangle.
    g.IntersectClip(RectF(x - 5, y - 5, w + 10, h + 10));

    // The last row is left to the shadow.
    const float h1 = h - 1;
    // Half the shorter side caps the radius so that opposite corners cannot overlap. With the
    // minimum size of 16, h1 is at least 15 and its half 7.5, so the radius stays 7 unless that
    // minimum is lowered.
    const float r = std::min(7.0f, std::min(h1, w) / 2);
    const float d = 2 * r;
    GraphicsPath outline;
    // The arcs run clockwise from the left edge. AddArc joins each one to the last with a straight
    // line, which forms the top, right and bottom edges; CloseFigure adds the left.
    outline.AddArc(x, y, d, d, 180, 90);
    outline.AddArc(x + w - d, y, d, d, 270, 90);
    outline.AddArc(x + w - d, y + h1 - d, d, d, 0, 90);
    outline.AddArc(x, y + h1 - d, d, d, 90, 90);
    outline.CloseFigure();

    // Clone returns a new object that the caller must delete. Moving this copy leaves the outline
    // in place for the body.
    const std::unique_ptr<GraphicsPath> shadow(outline.Clone());
    Matrix down;
    down.Translate(0, 1);
    shadow->Transform(&down);
    const SolidBrush shadowBrush(Color(100, 0, 0, 0));
    g.FillPath(&shadowBrush, shadow.get());

    const ButtonShades shades = buttonShades(role);
    const LinearGradientBrush body(PointF(x, y), PointF(x, y + h1),
                                   lit ? shades.litTop : Color(255, 37, 41, 42),
                                   lit ? shades.litBottom : Color(255, 20, 23, 24));
    g.FillPath(&body, &outline);

    // The widest stroke reaches 4.5 below this line, to y + h - 1.8 + 4.5 = y + h + 2.7, inside
    // the clip.
    const float lineY = y + h1 - 0.8f;
    auto accent = [&](const GlowStroke& stroke) {
        const RoundPen pen(
            Color(stroke.alpha, shades.accent.red, shades.accent.green, shades.accent.blue),
            stroke.width);
        g.DrawLine(&pen, x + 6, lineY, x + w - 6, lineY);
    };
    if (lit) {
        for (const GlowStroke& stroke : kLitAccent)
            accent(stroke);
    } else {
        accent(kUnlitAccent);
    }

    drawText(g, label, RectF(x + 3, y + 1, w - 6, h1 - 3), 14,
             lit ? Color(255, 255, 255, 255) : Color(255, 207, 213, 214), false, lit);

    g.Restore(state);
}

} // namespace zel::design::win
