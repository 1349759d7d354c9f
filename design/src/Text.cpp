/*
 * Draws centred text with a font, format and brush built anew for each call, and leaves the
 * caller's graphics state as it was.
 */
#include "zel/design/Text.h"

#include "zel/gdiplus/Gdiplus.h"

namespace zel::design::win {

using namespace Gdiplus;

void drawText(Graphics& g, const wchar_t* text, const RectF& rect, float size, Color color,
              bool light, bool bold) {
    const GraphicsState state = g.Save();
    g.SetSmoothingMode(SmoothingModeAntiAlias);

    const Font font(light && !bold ? L"Segoe UI Light" : L"Segoe UI", size,
                    bold ? FontStyleBold : FontStyleRegular);
    StringFormat centred;
    centred.SetAlignment(StringAlignmentCenter);
    centred.SetLineAlignment(StringAlignmentCenter);
    const SolidBrush brush(color);
    // The length -1 makes GDI+ read up to the terminating null, so a null text is replaced by an
    // empty string.
    g.DrawString(text ? text : L"", -1, &font, rect, &centred, &brush);

    g.Restore(state);
}

} // namespace zel::design::win
