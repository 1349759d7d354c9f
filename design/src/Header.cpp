#include "zel/design/Header.h"

#include "Logo.h"
#include "zel/design/Palette.h"
#include "zel/gdiplus/Gdiplus.h"

#include <cwchar>

namespace zel::design::win {

using namespace Gdiplus;

namespace {

const wchar_t kMakerName[] = L"ZELVANE AUDIO";
const Color kTitleColor(255, 233, 237, 238);

// The glyph outlines of one title piece with the top of its line box at (0, 0).
void addTitle(GraphicsPath& path, const wchar_t* title, const wchar_t* family, int style) {
    const wchar_t* text = title ? title : L"";
    const FontFamily fontFamily(family);
    path.AddString(text, static_cast<int>(std::wcslen(text)), &fontFamily, style, 27, PointF(0, 0),
                   nullptr);
}

void moveBy(GraphicsPath& path, float dx, float dy) {
    Matrix shift;
    shift.Translate(dx, dy);
    path.Transform(&shift);
}

} // namespace

void drawHeader(Graphics& g, float width, const wchar_t* boldTitle, const wchar_t* lightTitle,
                float gap) {
    const GraphicsState state = g.Save();
    g.SetSmoothingMode(SmoothingModeAntiAlias);

    drawLogo(g);

    const Pen separator(Color(220, 170, 175, 177), 0.85f);
    g.DrawLine(&separator, 132, 15, 132, 35);

    // Letter-spaced maker line: each character advances by its measured width (which
    // includes a third of the font size) plus 1.3.
    const Font makerFont(L"Segoe UI", 12, FontStyleRegular);
    const StringFormat zeroed; // near, near
    const SolidBrush titleBrush(kTitleColor);
    float x = 152;
    for (const wchar_t* c = kMakerName; *c; ++c) {
        RectF measured;
        g.MeasureString(c, 1, &makerFont, PointF(0, 0), &zeroed, &measured);
        g.DrawString(c, 1, &makerFont, RectF(x, 17.8f, 0, 0), &zeroed, &titleBrush);
        x += measured.Width + 1.3f;
    }

    // Title pieces side by side, the second ending at width - 28; an empty piece has
    // all-zero bounds, so it takes no width.
    GraphicsPath bold, light;
    addTitle(bold, boldTitle, L"Segoe UI", FontStyleBold);
    addTitle(light, lightTitle, L"Segoe UI Light", FontStyleRegular);
    const RectF b1 = bold.GetBounds();
    const RectF b2 = light.GetBounds();
    const float spacing = gap > 0 ? gap : 0; // also 0 for NaN
    const float x0 = (width - 28) - b1.Width - b2.Width - spacing;
    moveBy(bold, x0 - b1.X, 9);
    moveBy(light, x0 + b1.Width + spacing - b2.X, 9);
    g.FillPath(&titleBrush, &bold);
    g.FillPath(&titleBrush, &light);

    LinearGradientBrush barBrush(PointF(30, 49.5f), PointF(width - 28, 49.5f), cyan, magenta);
    const Color stops[] = {cyan, cyan, amber, magenta, magenta};
    const float positions[] = {0, 0.25f, 0.49f, 0.75f, 1};
    barBrush.SetInterpolationColors(stops, positions, 5);
    g.FillRectangle(&barBrush, RectF(30, 49, width - 58, 1.6f));

    g.Restore(state);
}

} // namespace zel::design::win
