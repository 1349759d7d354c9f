// The design kit's paint costs as the editor calls each drawing, at its opening scale of
// 0.75 on a 390 by 573 buffer.
#include "zel/design/Design.h"
#include "zel/gdiplus/Gdiplus.h"
#include "zel/platform/Context.h"
#include "zel/platform/Font.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

// The editor's off-screen buffer, flipped y-down and scaled to base units.
class EditorBuffer {
public:
    EditorBuffer()
        : context(zel::platform::createBitmapContext(nullptr, 390, 573, 0,
                                                     zel::platform::BitmapLayout::alphaLast)) {
        zel::platform::translateCTM(context, 0, 573);
        zel::platform::scaleCTM(context, 1, -1);
        g = std::make_unique<Graphics>(context);
        g->ScaleTransform(0.75f, 0.75f);
    }
    ~EditorBuffer() {
        g.reset(); // restores on the context, so before it goes
        zel::platform::release(context);
    }
    zel::platform::Context* context;
    std::unique_ptr<Graphics> g;
};

const RectF kMeter(43, 78, 434, 237);
const ArcVUMark kGainReductionMarks[] = {{210, L"0"},  {234, L"4"},  {258, L"8"},
                                         {282, L"12"}, {306, L"16"}, {330, L"20"}};

// The header as the editor draws it: once clipped to the logo, once to the accent bar.
void headerLogoAndBar(benchmark::State& state) {
    zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    EditorBuffer buffer;
    Graphics& g = *buffer.g;
    for (auto _ : state) {
        GraphicsState s = g.Save();
        g.IntersectClip(RectF(20, 10, 84, 35));
        g.TranslateTransform(-15, 6);
        drawHeader(g, 1000, L"", L"", 0.8f);
        g.Restore(s);
        s = g.Save();
        g.IntersectClip(RectF(23, 57, 472, 2));
        g.TranslateTransform(-7, 8.5f);
        drawHeader(g, 530, L"", L"", 0.8f);
        g.Restore(s);
    }
}
BENCHMARK(headerLogoAndBar);

void knobLarge(benchmark::State& state) {
    EditorBuffer buffer;
    for (auto _ : state)
        drawKnob(*buffer.g, 420, 472, 42, 0.75, ColorRole::cyan, true);
}
BENCHMARK(knobLarge);

void buttonLit(benchmark::State& state) {
    zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    EditorBuffer buffer;
    for (auto _ : state)
        drawButton(*buffer.g, RectF(220, 333, 80, 34), L"GR", ColorRole::cyan, true);
}
BENCHMARK(buttonLit);

void meterFace(benchmark::State& state) {
    EditorBuffer buffer;
    for (auto _ : state)
        drawArcVUFace(*buffer.g, kMeter);
}
BENCHMARK(meterFace);

void meterScale(benchmark::State& state) {
    zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    EditorBuffer buffer;
    for (auto _ : state)
        drawArcVUScale(*buffer.g, kMeter, kGainReductionMarks, 6);
}
BENCHMARK(meterScale);

void meterNeedle(benchmark::State& state) {
    EditorBuffer buffer;
    for (auto _ : state)
        drawArcVUNeedle(*buffer.g, kMeter, 246);
}
BENCHMARK(meterNeedle);

} // namespace

BENCHMARK_MAIN();
