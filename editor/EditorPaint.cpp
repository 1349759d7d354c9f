#include "EditorLayout.h"
#include "KeptPanel.h"
#include "MeterDisplay.h"
#include "ValueText.h"
#include "trv/editor/Editor.h"

#include "zel/design/Design.h"
#include "zel/gdiplus/Gdiplus.h"
#include "zel/native_bridge/ZelWindows.h"
#include "zel/platform/Context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <optional>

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

// The arc meter's face and its scale for the mode shown: what lies under the needle.
void drawMeterFace(Graphics& g, std::int32_t mode) {
    win::drawArcVUFace(g, kMeter);
    win::drawArcVUScale(g, kMeter,
                        mode == kMeterModeGainReduction ? kGainReductionMarks : kLevelMarks, 6);
}

// The needle, the caption of the mode shown and the readout: nothing else is drawn over the
// meter's area after its face.
void drawMeterReading(Graphics& g, std::int32_t mode, const PanelShown::Meter& meter) {
    win::drawArcVUNeedle(g, kMeter, meter.needle);
    win::drawText(g,
                  mode == kMeterModeGainReduction ? L"GAIN REDUCTION"
                  : mode == kMeterModeIn          ? L"INPUT"
                                                  : L"OUTPUT",
                  RectF(55, 285, 150, 20), 11, win::scaleColor, false, false);
    win::drawText(g, meter.readout.data(), RectF(327, 278, 140, 32), 24, win::labelColor, true,
                  false);
}

// The meter's area in device pixels at scale `s`, a pixel more on each side than it covers.
PixelRect meterPixels(float s, int width, int height) {
    const auto at = [s](double units) {
        return units * s;
    };
    PixelRect r;
    r.left = std::max(0, int(std::floor(at(kMeter.X))) - 1);
    r.top = std::max(0, int(std::floor(at(kMeter.Y))) - 1);
    r.right = std::min(width, int(std::ceil(at(kMeter.X + kMeter.Width))) + 1);
    r.bottom = std::min(height, int(std::ceil(at(kMeter.Y + kMeter.Height))) + 1);
    return r;
}

void drawModeButtons(Graphics& g, std::int32_t mode) {
    for (const layout::ModeButton& button : layout::kModeButtons) {
        win::drawButton(g, rectOf(button.area), button.label, win::ColorRole::cyan,
                        button.mode == mode);
    }
}

void drawKnobs(Graphics& g, const std::array<double, 4>& values) {
    for (std::size_t i = 0; i < std::size(layout::knobs); ++i) {
        const layout::Knob& k = layout::knobs[i];
        const bool large = k.large();
        const float half = large ? 80 : 66;  // caption box half width
        const float above = large ? 85 : 71; // caption box top above the centre
        win::drawText(g, k.caption, RectF(k.centreX - half, k.centreY - above, 2 * half, 24),
                      kCaptionSize, win::labelColor, false, false);
        win::drawKnob(g, k.centreX, k.centreY, k.radius(), values[i], k.role, large);
        const RectF valueRect = large ? RectF(k.centreX - 84, k.centreY + 65, 168, 25)
                                      : RectF(k.centreX - 70, k.centreY + 51, 140, 25);
        drawValue(g, k.id, values[i], valueRect);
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

// Reads what the panel shows in the order it is drawn: the meter's mode and reading, the mode
// again for the buttons (so they show the value as it stands after the meter), the knobs, Body
// and LO-FI.
PanelShown readShown(EditorHost& host, int width, int height, float scale, bool detentsLocked) {
    PanelShown now;
    PanelShown::Still& still = now.still;
    still.width = width;
    still.height = height;
    still.scale = scale;
    still.meterMode = meterModeOf(host.getParamNormalized(layout::kMeterModeId));
    const std::optional<MeterReading> reading = host.readMeter();
    const bool current = readingIsCurrent(reading, still.meterMode, meterClockMs());
    const double v = current ? reading->valueDb : 0.0;
    now.meter.needle = needleAngle(current, still.meterMode, v);
    if (current) {
        // No negative zero: magnitudes below 0.05 read 0.0.
        const double shown = std::isfinite(v) && std::fabs(v) >= 0.05 ? v : 0.0;
        std::swprintf(now.meter.readout.data(), now.meter.readout.size(), L"%.1f dB", shown);
    } else {
        std::wcscpy(now.meter.readout.data(), L"\u2014 dB");
    }
    still.buttonMode = meterModeOf(host.getParamNormalized(layout::kMeterModeId));
    for (std::size_t i = 0; i < still.knobs.size(); ++i)
        still.knobs[i] = host.getParamNormalized(layout::knobs[i].id);
    still.body = host.getParamNormalized(layout::kBodyId);
    still.loFi = host.getParamNormalized(layout::kLoFiId) >= 0.5;
    still.detentsLocked = detentsLocked;
    return now;
}

// Draws on `frame` in the panel's base units, top-left origin.
template <typename Draw> void drawOn(zel::platform::Context* frame, Draw draw) {
    zel::platform::saveGState(frame);
    zel::platform::translateCTM(frame, 0, zel::platform::bitmapHeight(frame));
    zel::platform::scaleCTM(frame, 1, -1);
    zel::platform::setShouldAntialias(frame, true);
    {
        Graphics g(frame);
        draw(g);
    } // the Graphics pops what is still saved
    zel::platform::restoreGState(frame);
}

// The whole panel, keeping the meter's background on the way. False when it could not be kept.
bool drawPanel(zel::platform::Context* frame, const PanelShown& now, KeptPanel& kept) {
    const PanelShown::Still& still = now.still;
    bool keptBackground = false;
    drawOn(frame, [&](Graphics& g) {
        g.Clear(Color(255, 8, 9, 10));
        g.ScaleTransform(still.scale, still.scale);
        win::drawSurface(g, layout::kBaseWidth, layout::kBaseHeight);
        drawHeaderSection(g);
        drawMeterFace(g, still.meterMode);
        keptBackground = kept.keepBackground(meterPixels(still.scale, still.width, still.height));
        drawMeterReading(g, still.meterMode, now.meter);
        drawModeButtons(g, still.buttonMode);
        drawKnobs(g, still.knobs);
        drawBodySlider(g, still.body);
        drawFooter(g, still.loFi, still.detentsLocked);
    });
    return keptBackground;
}

// The meter's reading alone, over its kept background: the same pixels as the whole panel, as
// nothing drawn after the reading reaches the meter's area.
void drawReadingOnly(zel::platform::Context* frame, const PanelShown& now, KeptPanel& kept) {
    kept.restoreBackground();
    const PixelRect r = kept.backgroundArea();
    drawOn(frame, [&](Graphics& g) {
        g.IntersectClip(
            RectF(float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)));
        g.ScaleTransform(now.still.scale, now.still.scale);
        drawMeterReading(g, now.still.meterMode, now.meter);
    });
}

} // namespace

void Editor::paint(ZelDC* dc) {
    RECT client{};
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
        return;
    const int w = client.right, h = client.bottom;
    const PanelShown now = readShown(*component, w, h, static_cast<float>(scale), detentsLocked);
    zel::platform::Context* frame = kept->frame(w, h);
    if (!frame)
        return;
    if (!kept->shown || !sameStill(kept->shown->still, now.still)) {
        if (drawPanel(frame, now, *kept))
            kept->shown = now;
        else
            kept->shown.reset(); // drawn whole again next time
    } else if (!sameMeter(kept->shown->meter, now.meter)) {
        drawReadingOnly(frame, now, *kept);
        kept->shown = now;
    }

    if (zel::platform::Context* target = ZelContext(dc)) {
        zel::platform::saveGState(target);
        zel::platform::translateCTM(target, 0, h);
        zel::platform::scaleCTM(target, 1, -1);
        // Every pixel of the panel is opaque (cleared first): copied, not blended.
        zel::platform::setBlendMode(target, zel::platform::BlendMode::copy);
        zel::platform::drawBitmap(target, {{0, 0}, {double(w), double(h)}}, frame);
        zel::platform::restoreGState(target);
    }
}

} // namespace trv::editor
