#include "Logo.h"

#include "RoundPen.h"
#include "zel/design/Palette.h"
#include "zel/gdiplus/Gdiplus.h"

namespace zel::design::win {

using namespace Gdiplus;

namespace {
constexpr float kStroke = 3.3f;
constexpr float kTop = 16;
constexpr float kBase = 34;
} // namespace

void drawLogo(Graphics& g) {
    // Straight strokes are separate lines: where two meet, their round ends overlap.
    const RoundPen z(cyan, kStroke);
    g.DrawLine(&z, 45, kTop, 73, kTop);
    g.DrawLine(&z, 62, kTop, 45, kBase);
    g.DrawLine(&z, 45, kBase, 62, kBase);

    // The apex sits right of centre so that the left leg stays clear of the end of the Z's
    // top bar.
    const RoundPen a(amber, kStroke);
    g.DrawLine(&a, 66, kBase, 80, kTop);
    g.DrawLine(&a, 80, kTop, 89, kBase);
    g.DrawLine(&a, 71, 27, 85, 27);

    // Two stems and the bowl between them, one open figure; the bowl's lowest point is on
    // the baseline, so the bottom-left stays clear of the A's right foot.
    const RoundPen u(magenta, kStroke);
    GraphicsPath cup;
    cup.AddLine(93, kTop, 93, 26);
    cup.AddBezier(93, 26, 93, 36.67f, 113, 36.67f, 113, 26);
    cup.AddLine(113, 26, 113, kTop);
    g.DrawPath(&u, &cup);
}

} // namespace zel::design::win
