#include "zel/design/Lock.h"

#include "RoundPen.h"
#include "zel/gdiplus/Gdiplus.h"

namespace zel::design::win {

using namespace Gdiplus;

void drawLock(Graphics& g, float x, float y, bool locked, bool underline) {
    const GraphicsState state = g.Save();
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.TranslateTransform(x, y);

    const Pen pen(locked ? Color(255, 154, 133, 84) : Color(255, 113, 153, 107), 1.5f);
    const RectF body(4, 17, 17, 13);
    if (!locked) {
        const SolidBrush fill(Color(255, 27, 38, 28));
        g.FillRectangle(&fill, body);
    }
    g.DrawRectangle(&pen, body);

    // The upper half of the ellipse around (12.5, 13.5), radii 5.5 and 6.5; open, the
    // shackle ends 3.5 units above the body on the right.
    GraphicsPath shackle;
    shackle.AddLine(7, 17, 7, 13.5f);
    shackle.AddArc(7, 7, 11, 13, 180, 180);
    if (locked)
        shackle.AddLine(18, 13.5f, 18, 17);
    g.DrawPath(&pen, &shackle);

    if (underline) {
        const RoundPen line(Color(220, 218, 222, 224), 1.1f);
        g.DrawLine(&line, 1, 34, 27, 34);
    }

    g.Restore(state);
}

} // namespace zel::design::win
