// The text layer is shared by every thread that draws: two threads make fonts, shape, measure,
// draw lines and read glyph outlines (making and keeping the same faces at a size and the same
// lines) while a third lets go of everything kept, again and again. Run under ThreadSanitizer;
// each thread's pixels and measures must still be as made alone.
#include "LettingGoRace.h"
#include "Pixels.h"
#include "zel/platform/Font.h"
#include "zel/platform/Path.h"
#include "zel/platform/TextLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zel::platform;

namespace {

constexpr int kWidth = 120, kHeight = 40;

struct Drawn {
    std::vector<unsigned char> pixels;
    double width = 0;
    Rect outline;
    bool operator==(const Drawn& o) const {
        return pixels == o.pixels && width == o.width && outline.origin.x == o.outline.origin.x &&
               outline.size.width == o.outline.size.width;
    }
};

Drawn draw(int i) {
    const char16_t* names[] = {kBundledFontRegular, kBundledFontLight, u"Inter", u"Segoe UI"};
    const std::u16string name = names[i % 4];
    const std::u16string text = i % 2 ? u"27.0 dB" : u"GAIN REDUCTION";
    Font* font = createFontWithName(name.data(), name.size(), 11 + i % 3);
    Font* bold = createCopyWithBoldTrait(font, 14);
    Context* ctx = topDownBitmap(kWidth, kHeight);
    Drawn d;
    for (const Font* f : {font, bold}) {
        TextLine* line = createTextLine(text.data(), text.size(), TextAttributes{f, nullptr});
        d.width += typographicBounds(line).width;
        saveGState(ctx);
        translateCTM(ctx, 2, f == font ? 16 : 36);
        scaleCTM(ctx, 1, -1);
        setTextMatrix(ctx, identityTransform());
        setTextPosition(ctx, 0, 0);
        drawLine(ctx, line);
        restoreGState(ctx);
        const GlyphRun* run = glyphRunAt(line, 0);
        Path* outline = createPathForGlyph(runFont(run), runGlyphs(run)[0], nullptr);
        d.outline = boundingBox(outline);
        release(outline);
        release(line);
    }
    const auto* data = static_cast<const unsigned char*>(bitmapData(ctx));
    d.pixels.assign(data, data + bitmapBytesPerRow(ctx) * kHeight);
    release(ctx);
    release(bold);
    release(font);
    return d;
}

TEST(TextRaceTest, ThreadsShapingAndDrawingWhileWhatIsKeptGoes) {
    setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    std::vector<Drawn> alone;
    for (int i = 0; i < 12; ++i)
        alone.push_back(draw(i));
    EXPECT_EQ(roundsDifferingWhileLettingGo(
                  120, [&](int t, int i) { return draw(i + t) == alone[(i + t) % 12]; }),
              0);
}

} // namespace
