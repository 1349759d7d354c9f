// A bundle whose font folder holds two families, under a folder name outside ASCII: a character
// the line's face lacks comes from the other bundled face, and the system's fonts (DejaVu's other
// faces are installed beside the one copied here) are never seen.
#include "TextLayerTest.h"
#include "zel/platform/Font.h"
#include "zel/platform/Path.h"
#include "zel/platform/TextLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace zel::platform;

namespace {

class FontFallbackTest : public TextLayerTest {};

TEST_F(FontFallbackTest, TheFolderIsReadWhateverItsName) {
    EXPECT_EQ(bundledFontFolder(), kFonts);
    std::vector<std::string> files = bundledFontFiles();
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], kFonts + "/DejaVuSans.ttf");
    EXPECT_EQ(files[1], kFonts + "/Inter-Regular.otf");
}

TEST_F(FontFallbackTest, CharactersMissingFromTheFontGetTheirOwnRun) {
    FontFile inter("Inter-Regular.otf"), dejaVu("DejaVuSans.ttf");
    ASSERT_TRUE(inter.ok() && dejaVu.ok());
    ASSERT_EQ(inter.glyph(U'\u2603'), 0u); // a snowman: not in Inter
    ASSERT_NE(dejaVu.glyph(U'\u2603'), 0u);
    Font* f = font(kBundledFontRegular, 10);
    const std::u16string text = u"A\u2603B";
    TextLine* line = createTextLine(text.data(), text.size(), TextAttributes{f, nullptr});
    ASSERT_EQ(glyphRunCount(line), 3u);
    const GlyphRun* runs[3] = {glyphRunAt(line, 0), glyphRunAt(line, 1), glyphRunAt(line, 2)};
    EXPECT_EQ(fontFamilyName(runFont(runs[0])), u"Inter");
    EXPECT_EQ(fontFamilyName(runFont(runs[1])), u"DejaVu Sans");
    EXPECT_EQ(fontFamilyName(runFont(runs[2])), u"Inter");
    EXPECT_DOUBLE_EQ(fontSize(runFont(runs[1])), 10);
    ASSERT_EQ(runGlyphCount(runs[1]), 1u);
    EXPECT_EQ(runGlyphs(runs[1])[0], dejaVu.glyph(U'\u2603'));
    EXPECT_NEAR(runPositions(runs[1])[0].x, inter.advance('A', 10), 1e-3);
    EXPECT_NEAR(runPositions(runs[2])[0].x, inter.advance('A', 10) + dejaVu.advance(U'\u2603', 10),
                2e-3);
    // The line is as tall as its tallest face.
    const TypographicBounds b = typographicBounds(line);
    EXPECT_NEAR(b.ascent, std::max(inter.ascender(10), dejaVu.ascender(10)), 0.01);
    EXPECT_NEAR(b.descent, std::max(inter.descender(10), dejaVu.descender(10)), 0.01);
    Path* outline = createPathForGlyph(runFont(runs[1]), runGlyphs(runs[1])[0], nullptr);
    EXPECT_NE(outline, nullptr);
    release(outline);
    release(line);
    release(f);
}

TEST_F(FontFallbackTest, OnlyTheBundledFacesAreFound) {
    Font* dejaVu = font(u"dejavu sans", 12);
    EXPECT_EQ(fontFamilyName(dejaVu), u"DejaVu Sans");
    // The system has DejaVu's bold and serif faces; the bundle has neither.
    EXPECT_EQ(createCopyWithBoldTrait(dejaVu, 12), nullptr);
    for (const std::u16string name : {u"DejaVu Serif", u"DejaVu Sans Bold", u"DejaVuSans-Bold"}) {
        Font* f = font(name, 12);
        EXPECT_EQ(fontFamilyName(f), u"Inter");
        release(f);
    }
    release(dejaVu);
}

} // namespace
