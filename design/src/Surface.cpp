/*
 * Paints the backdrop in layers, the gradient first because its opaque fill would cover the two
 * edge lines.
 */
#include "zel/design/Surface.h"

#include "zel/gdiplus/Gdiplus.h"

#include <cmath>

namespace zel::design::win {

using namespace Gdiplus;

void drawSurface(Graphics& g, float width, float height) {
    // A NaN or infinite size would reach the platform as geometry it cannot draw.
    if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0))
        return;
    const GraphicsState state = g.Save();
    g.SetSmoothingMode(SmoothingModeAntiAlias);

    const LinearGradientBrush background(PointF(0, 0), PointF(width, height),
                                         Color(255, 22, 23, 24), Color(255, 8, 9, 10));
    g.FillRectangle(&background, RectF(0, 0, width, height));

    const Pen highlight(Color(90, 116, 122, 125), 0.7f);
    g.DrawLine(&highlight, 0.5f, 0.5f, width - 0.5f, 0.5f);
    // Centred half a unit above the bottom and 1 unit wide, this line covers exactly the last row,
    // from height - 1 to height; its colour is nearly black.
    const Pen edge(Color(255, 1, 2, 3), 1.0f);
    g.DrawLine(&edge, 0.5f, height - 0.5f, width - 0.5f, height - 0.5f);

    g.Restore(state);
}

} // namespace zel::design::win
