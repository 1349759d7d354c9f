#include "EditorView.h"
#include "MeterDisplay.h"
#include "ValueText.h"

#include "zel/design/Design.h"
#include "zel/gdiplus/Gdiplus.h"
#include "zel/native_bridge/ZelWindows.h"
#include "zel/platform/Context.h"
#include "zel/platform/Image.h"

#include <cmath>
#include <cwchar>

namespace trv::vst3 {

using namespace Gdiplus;
namespace win = zel::design::win;

namespace {

constexpr float kCaptionSize = 16;
constexpr float kValueSize = 19;

// Scale labels by angle: 210, 234, 258, 282, 306, 330 degrees.
const win::ArcVUMark kGainReductionMarks[6] = {{210, L"0"},  {234, L"4"},  {258, L"8"},
                                               {282, L"12"}, {306, L"16"}, {330, L"20"}};
const win::ArcVUMark kLevelMarks[6] = {{210, L"-24"}, {234, L"-12"}, {258, L"0"},
                                       {282, L"+4"},  {306, L"+8"},  {330, L"+12"}};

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

void drawValue(Graphics& g, Steinberg::Vst::ParamID id, double value, const RectF& rect) {
    win::drawText(g, valueText(id, value).c_str(), rect, kValueSize, win::valueColor, true, false);
}

void drawBodySlider(Graphics& g, double b) {
    win::drawText(g, trv::rowOf(trv::Parameter::body).caption, RectF(180, 437, 160, 24),
                  kCaptionSize, win::labelColor, false, false);
    LinearGradientBrush track(PointF(185, 491), PointF(335, 491), Color(255, 83, 66, 30),
                              win::amber);
    g.FillRectangle(&track, RectF(185, 491, 150, 4));

    const float t = static_cast<float>(185 + 150 * b - 12.5);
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

} // namespace

void Editor::paint(ZelDC* dc) {
    RECT client{};
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
        return;
    const int w = client.right, h = client.bottom;
    zel::platform::Context* buffer = zel::platform::createBitmapContext(
        nullptr, w, h, std::size_t(w) * 4, zel::platform::BitmapLayout::alphaLast);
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

        win::drawSurface(g, 520, 764);
        clipped(g, RectF(20, 10, 84, 35), -15, 6,
                [&] { win::drawHeader(g, 1000, L"", L"", 0.8f); });
        win::drawText(g, L"ZELVANE AUDIO", RectF(105, 20, 115, 18), 10, win::scaleColor, false,
                      false);
        drawTitle(g);
        clipped(g, RectF(23, 57, 472, 2), -7, 8.5f,
                [&] { win::drawHeader(g, 530, L"", L"", 0.8f); });

        const double m = component->getParamNormalized(layout::kMeterModeId);
        const std::int32_t mode = meterModeOf(m);
        win::drawArcVUFace(g, kMeter);
        win::drawArcVUScale(g, kMeter,
                            mode == kMeterModeGainReduction ? kGainReductionMarks : kLevelMarks, 6);
        const std::optional<MeterReading> reading = component->readMeter();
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
            win::drawText(g, L"\u2014 dB", RectF(327, 278, 140, 32), 24, win::labelColor, true,
                          false);
        }

        // Read again: the buttons show the value as it stands after the meter was drawn.
        const std::int32_t buttonMode =
            meterModeOf(component->getParamNormalized(layout::kMeterModeId));
        win::drawButton(g, RectF(112, 333, 80, 34), L"IN", win::ColorRole::cyan,
                        buttonMode == kMeterModeIn);
        win::drawButton(g, RectF(220, 333, 80, 34), L"GR", win::ColorRole::cyan,
                        buttonMode == kMeterModeGainReduction);
        win::drawButton(g, RectF(328, 333, 80, 34), L"OUT", win::ColorRole::cyan,
                        buttonMode == kMeterModeOut);

        for (const layout::Knob& k : layout::knobs) {
            const bool large = k.large();
            const float half = large ? 80 : 66;  // caption box half width
            const float above = large ? 85 : 71; // caption box top above the centre
            win::drawText(g, k.caption, RectF(k.centreX - half, k.centreY - above, 2 * half, 24),
                          kCaptionSize, win::labelColor, false, false);
            const double value = component->getParamNormalized(k.id);
            win::drawKnob(g, k.centreX, k.centreY, k.radius(), value, k.role, large);
            const RectF valueRect = large ? RectF(k.centreX - 84, k.centreY + 65, 168, 25)
                                          : RectF(k.centreX - 70, k.centreY + 51, 140, 25);
            drawValue(g, k.id, value, valueRect);
        }
        drawBodySlider(g, component->getParamNormalized(layout::kBodyId));

        Pen separator(Color(255, 52, 57, 58), 1);
        g.DrawLine(&separator, 24, 578, 496, 578);
        win::drawButton(g, RectF(60, 649, 80, 34), trv::rowOf(trv::Parameter::loFi).caption,
                        win::ColorRole::amber,
                        component->getParamNormalized(layout::kLoFiId) >= 0.5);
        win::drawLock(g, 466, 666, detentsLocked, false);
    } // the Graphics pops what is still saved

    if (zel::platform::Context* target = ZelContext(dc)) {
        zel::platform::Image* image = zel::platform::createImage(buffer);
        zel::platform::saveGState(target);
        zel::platform::translateCTM(target, 0, h);
        zel::platform::scaleCTM(target, 1, -1);
        zel::platform::drawImage(target, {{0, 0}, {double(w), double(h)}}, image);
        zel::platform::restoreGState(target);
        zel::platform::release(image);
    }
    zel::platform::release(buffer);
}

} // namespace trv::vst3
