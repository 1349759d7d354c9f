// Paint-path costs: one short line of text laid out and drawn, one gradient rectangle.
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Font.h"
#include "zel/platform/Gradient.h"
#include "zel/platform/TextLine.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zel::platform;

namespace {

// The translate and flip send a point at y to 764 - y in the bitmap's own coordinates, so y = 0
// lands on the top row and y grows downwards. The caller releases the context.
Context* target() {
    Context* ctx = createBitmapContext(nullptr, 520, 764, 0, BitmapLayout::alphaLast);
    translateCTM(ctx, 0, 764);
    scaleCTM(ctx, 1, -1);
    return ctx;
}

void layOutAndDrawShortLine(benchmark::State& state) {
    setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    Context* ctx = target();
    const std::u16string text = u"27.0 dB";
    const double grey[4] = {0.8, 0.8, 0.8, 1};
    for (auto _ : state) {
        // sizeof counts bytes, so halving gives char16_t units and the minus one drops the
        // terminator: a three-letter name takes 8 bytes, and 8 / 2 - 1 = 3. This needs the name to
        // be an array, not a pointer.
        Font* font = createFontWithName(kBundledFontLight, sizeof(kBundledFontLight) / 2 - 1, 19);
        ColorSpace* space = createDeviceRGBColorSpace();
        Color* colour = createColor(space, grey);
        TextLine* line = createTextLine(text.data(), text.size(), TextAttributes{font, colour});
        const TypographicBounds b = typographicBounds(line);
        // Saved and restored in each round, or the translate and flip below would pile up from one
        // round to the next.
        saveGState(ctx);
        // Puts the top of the line at y = 300: the baseline lies one ascent lower, so an ascent of
        // 18 would give 318. The flip after it stands the glyphs upright again in the y-down
        // context.
        translateCTM(ctx, 200, 300 + b.ascent);
        scaleCTM(ctx, 1, -1);
        setTextPosition(ctx, 0, 0);
        drawLine(ctx, line);
        restoreGState(ctx);
        release(line);
        release(colour);
        release(space);
        release(font);
    }
    release(ctx);
}
BENCHMARK(layOutAndDrawShortLine);

void fillGradientRectangle(benchmark::State& state) {
    Context* ctx = target();
    const double components[8] = {0.33, 0.26, 0.12, 1, 1, 0.7, 0.2, 1};
    for (auto _ : state) {
        ColorSpace* space = createDeviceRGBColorSpace();
        Gradient* g = createGradientWithColorComponents(space, components, nullptr, 2);
        saveGState(ctx);
        Path* rect = createPathWithRect(Rect{{185, 491}, {150, 4}}, nullptr);
        addPath(ctx, rect);
        clip(ctx);
        // The axis runs from the rectangle's left edge, 185, to its right edge, 185 + 150 = 335,
        // at one y, so the colour changes only across. The clip keeps the paint within the 4-unit
        // height.
        drawLinearGradient(ctx, g, Point{185, 491}, Point{335, 491},
                           kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
        restoreGState(ctx);
        release(rect);
        release(g);
        release(space);
    }
    release(ctx);
}
BENCHMARK(fillGradientRectangle);

} // namespace

BENCHMARK_MAIN();
