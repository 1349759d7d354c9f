// The text and gradient calls on the editor's paint path, each as the design kit makes them:
// fonts, paths and brushes made and released inside.
#include "Pixels.h"
#include "zel/gdiplus/Gdiplus.h"
#include "zel/platform/Font.h"

#include <benchmark/benchmark.h>

using namespace Gdiplus;

namespace {

struct Canvas {
    Canvas() : context(topDownBitmap(400, 200)), graphics(context) {}
    ~Canvas() { zel::platform::release(context); }
    zel::platform::Context* context;
    Graphics graphics;
};

void drawString(benchmark::State& state) {
    Canvas c;
    SolidBrush white(Color(255, 255, 255, 255));
    for (auto _ : state) {
        Font font(L"Segoe UI Light", 19);
        c.graphics.DrawString(L"GAIN", -1, &font, RectF(10, 10, 120, 30), nullptr, &white);
    }
}
BENCHMARK(drawString);

void addString(benchmark::State& state) {
    FontFamily family(L"Segoe UI");
    for (auto _ : state) {
        GraphicsPath path;
        path.AddString(L"GAIN", -1, &family, FontStyleBold, 19, PointF(10, 10), nullptr);
        benchmark::DoNotOptimize(path.platformPath());
    }
}
BENCHMARK(addString);

void measureString(benchmark::State& state) {
    Canvas c;
    for (auto _ : state) {
        Font font(L"Segoe UI", 12);
        RectF box;
        c.graphics.MeasureString(L"A", 1, &font, PointF(), nullptr, &box);
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(measureString);

void gradientEllipse(benchmark::State& state) {
    Canvas c;
    for (auto _ : state) {
        LinearGradientBrush brush(PointF(0, 0), PointF(0, 80), Color(255, 60, 60, 60),
                                  Color(255, 20, 20, 20));
        c.graphics.FillEllipse(&brush, RectF(100, 20, 80, 80));
    }
}
BENCHMARK(gradientEllipse);

} // namespace

int main(int argc, char** argv) {
    zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
