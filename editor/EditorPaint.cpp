#include "EditorLayout.h"
#include "MeterDisplay.h"
#include "ValueText.h"
#include "trv/editor/Editor.h"

#include "zel/design/Design.h"
#include "zel/gdiplus/Gdiplus.h"
#include "zel/native_bridge/ZelWindows.h"
#include "zel/platform/Context.h"

#include <cmath>
#include <cwchar>

namespace trv::editor {

using namespace Gdiplus;
namespace win = zel::design::win;

namespace {

constexpr float kCaptionSize = 16;
constexpr float kValueSize = 19;

// Scale label i of 0 to 5 at a fifth of the scale after the one before.
constexpr double markAngle(int i) {
    return win::kArcVULeftAngle + (win::kArcVURightAngle - win::kArcVULeftAngle) * i / 5;
}
const win::ArcVUMark kGainReductionMarks[6] = {{markAngle(0), L"0"},  {markAngle(1), L"4"},
                                               {markAngle(2), L"8"},  {markAngle(3), L"12"},
                                               {markAngle(4), L"16"}, {markAngle(5), L"20"}};
const win::ArcVUMark kLevelMarks[6] = {{markAngle(0), L"-24"}, {markAngle(1), L"-12"},
                                       {markAngle(2), L"0"},   {markAngle(3), L"+4"},
                                       {markAngle(4), L"+8"},  {markAngle(5), L"+12"}};

const RectF kMeter(43, 78, 434, 237);

// `draw` with only what shows through `clip`, moved by (dx, dy).
template <typename Draw> void clipped(Graphics& g, RectF clip, float dx, float dy, Draw draw) {
    const GraphicsState s = g.Save();
    g.IntersectClip(clip);
    g.TranslateTransform(dx, dy);
    draw();
    g.Restore(s);
}

void drawTitle(Graphics& g) {
    GraphicsPath bold, light;
    const FontFamily segoe(L"Segoe UI"), segoeLight(L"Segoe UI Light");
    bold.AddString(L"Tor", -1, &segoe, FontStyleBold, 28, PointF(0, 0), nullptr);
    light.AddString(L"Vex", -1, &segoeLight, FontStyleRegular, 28, PointF(0, 0), nullptr);
    const RectF b1 = bold.GetBounds(), b2 = light.GetBounds();
    // Tops at y 16, one unit apart, the second word ending at x 496.
    const float x0 = 496.0f - b1.Width - b2.Width - 1.0f;
    Matrix m1, m2;
    m1.Translate(x0 - b1.X, 16.0f - b1.Y);
    m2.Translate(x0 + b1.Width + 1.0f - b2.X, 16.0f - b2.Y);
    bold.Transform(&m1);
    light.Transform(&m2);
    SolidBrush brush(win::labelColor);
    g.FillPath(&brush, &bold);
    g.FillPath(&brush, &light);
}

void drawValue(Graphics& g, std::uint32_t id, double value, const RectF& rect) {
    win::drawText(g, valueText(id, value).c_str(), rect, kValueSize, win::valueColor, true, false);
}

RectF rectOf(const layout::Area& a) {
    return RectF(a.left, a.top, a.width(), a.height());
}

// The monogram, the maker line and the title, with the rule under them.
void drawHeaderSection(Graphics& g) {
    clipped(g, RectF(20, 10, 84, 35), -15, 6, [&] { win::drawHeader(g, 1000, L"", L"", 0.8f); });
    win::drawText(g, L"ZELVANE AUDIO", RectF(105, 20, 115, 18), 10, win::scaleColor, false, false);
    drawTitle(g);
    clipped(g, RectF(23, 57, 472, 2), -7, 8.5f, [&] { win::drawHeader(g, 530, L"", L"", 0.8f); });
}

// The arc meter with its scale, needle, caption and readout for the mode shown.
void drawMeterSection(Graphics& g, std::int32_t mode, const std::optional<MeterReading>& reading) {
    win::drawArcVUFace(g, kMeter);
    win::drawArcVUScale(g, kMeter,
                        mode == kMeterModeGainReduction ? kGainReductionMarks : kLevelMarks, 6);
    const bool current = readingIsCurrent(reading, mode, meterClockMs());
    const double v = current ? reading->valueDb : 0.0;
    win::drawArcVUNeedle(g, kMeter, needleAngle(current, mode, v));
    win::drawText(g,
                  mode == kMeterModeGainReduction ? L"GAIN REDUCTION"
                  : mode == kMeterModeIn          ? L"INPUT"
                                                  : L"OUTPUT",
                  RectF(55, 285, 150, 20), 11, win::scaleColor, false, false);
    if (current) {
        // No negative zero: magnitudes below 0.05 read 0.0.
        const double shown = std::isfinite(v) && std::fabs(v) >= 0.05 ? v : 0.0;
        wchar_t text[64];
        std::swprintf(text, 64, L"%.1f dB", shown);
        win::drawText(g, text, RectF(327, 278, 140, 32), 24, win::labelColor, true, false);
    } else {
        win::drawText(g, L"\u2014 dB", RectF(327, 278, 140, 32), 24, win::labelColor, true, false);
    }
}

void drawModeButtons(Graphics& g, std::int32_t mode) {
    for (const layout::ModeButton& button : layout::kModeButtons) {
        win::drawButton(g, rectOf(button.area), button.label, win::ColorRole::cyan,
                        button.mode == mode);
    }
}

void drawKnobs(Graphics& g, EditorHost& host) {
    for (const layout::Knob& k : layout::knobs) {
        const bool large = k.large();
        const float half = large ? 80 : 66;  // caption box half width
        const float above = large ? 85 : 71; // caption box top above the centre
        win::drawText(g, k.caption, RectF(k.centreX - half, k.centreY - above, 2 * half, 24),
                      kCaptionSize, win::labelColor, false, false);
        const double value = host.getParamNormalized(k.id);
        win::drawKnob(g, k.centreX, k.centreY, k.radius(), value, k.role, large);
        const RectF valueRect = large ? RectF(k.centreX - 84, k.centreY + 65, 168, 25)
                                      : RectF(k.centreX - 70, k.centreY + 51, 140, 25);
        drawValue(g, k.id, value, valueRect);
    }
}

void drawBodySlider(Graphics& g, double b) {
    win::drawText(g, trv::rowOf(trv::Parameter::body).caption, RectF(180, 437, 160, 24),
                  kCaptionSize, win::labelColor, false, false);
    constexpr float trackRight = layout::kTrackLeft + layout::kTrackLength;
    LinearGradientBrush track(PointF(layout::kTrackLeft, layout::kTrackTop),
                              PointF(trackRight, layout::kTrackTop), Color(255, 83, 66, 30),
                              win::amber);
    g.FillRectangle(&track, RectF(layout::kTrackLeft, layout::kTrackTop, layout::kTrackLength,
                                  layout::kTrackThickness));

    const float t = static_cast<float>(layout::kTrackLeft + layout::kTrackLength * b - 12.5);
    GraphicsPath thumb;
    thumb.AddArc(t, 478, 6, 6, 180, 90);
    thumb.AddArc(t + 19, 478, 6, 6, 270, 90);
    thumb.AddArc(t + 19, 502, 6, 6, 0, 90);
    thumb.AddArc(t, 502, 6, 6, 90, 90);
    thumb.CloseFigure();
    LinearGradientBrush fill(PointF(t, 478), PointF(t + 25, 508), Color(255, 62, 67, 69),
                             Color(255, 19, 23, 24));
    g.FillPath(&fill, &thumb);
    Pen edge(Color(255, 105, 112, 113), 1);
    g.DrawPath(&edge, &thumb);
    drawValue(g, layout::kBodyId, b, RectF(180, 537, 160, 25));
}

// The separator, the LO-FI button and the lock.
void drawFooter(Graphics& g, bool loFiOn, bool detentsLocked) {
    Pen separator(Color(255, 52, 57, 58), 1);
    g.DrawLine(&separator, 24, 578, 496, 578);
    win::drawButton(g, rectOf(layout::kLoFiArea), trv::rowOf(trv::Parameter::loFi).caption,
                    win::ColorRole::amber, loFiOn);
    win::drawLock(g, layout::kLockArea.left, layout::kLockArea.top, detentsLocked, false);
}

} // namespace

void Editor::paint(ZelDC* dc) {
    RECT client{};
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
        return;
    const int w = client.right, h = client.bottom;
    // The platform's own pixel layout: drawn in place, then copied once into the view. The
    // Clear below covers every pixel, so the memory need not start zeroed.
    zel::platform::Context* buffer = zel::platform::createScratchBitmapContext(
        w, h, zel::platform::BitmapLayout::alphaFirstLittleEndian);
    if (!buffer)
        return;
    zel::platform::translateCTM(buffer, 0, h);
    zel::platform::scaleCTM(buffer, 1, -1);
    zel::platform::setShouldAntialias(buffer, true);
    {
        Graphics g(buffer);
        g.Clear(Color(255, 8, 9, 10));
        const float s = static_cast<float>(scale);
        g.ScaleTransform(s, s);

        win::drawSurface(g, layout::kBaseWidth, layout::kBaseHeight);
        drawHeaderSection(g);
        drawMeterSection(g, meterModeOf(component->getParamNormalized(layout::kMeterModeId)),
                         component->readMeter());
        // Read again: the buttons show the value as it stands after the meter was drawn.
        drawModeButtons(g, meterModeOf(component->getParamNormalized(layout::kMeterModeId)));
        drawKnobs(g, *component);
        drawBodySlider(g, component->getParamNormalized(layout::kBodyId));
        drawFooter(g, component->getParamNormalized(layout::kLoFiId) >= 0.5, detentsLocked);
    } // the Graphics pops what is still saved

    if (zel::platform::Context* target = ZelContext(dc)) {
        zel::platform::saveGState(target);
        zel::platform::translateCTM(target, 0, h);
        zel::platform::scaleCTM(target, 1, -1);
        // Every pixel of the panel is opaque (cleared first): copied, not blended.
        zel::platform::setBlendMode(target, zel::platform::BlendMode::copy);
        zel::platform::drawBitmap(target, {{0, 0}, {double(w), double(h)}}, buffer);
        zel::platform::restoreGState(target);
    }
    zel::platform::release(buffer);
}

} // namespace trv::editor
