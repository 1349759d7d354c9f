#include "Pixels.h"
#include "TextLayerTest.h"
#include "zel/platform/Color.h"
#include "zel/platform/Font.h"
#include "zel/platform/Path.h"
#include "zel/platform/TextLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace zel::platform;

namespace {

class TextTest : public TextLayerTest {
protected:
    // As the drawing layer draws a string: origin moved to the baseline, y flipped back up,
    // text position (0, 0).
    static void drawAt(Context* ctx, const TextLine* line, double x, double baseline) {
        saveGState(ctx);
        translateCTM(ctx, x, baseline);
        scaleCTM(ctx, 1, -1);
        setTextMatrix(ctx, identityTransform());
        setTextPosition(ctx, 0, 0);
        drawLine(ctx, line);
        restoreGState(ctx);
    }
};

TEST_F(TextTest, BundledFacesComeFromTheGivenFolder) {
    EXPECT_EQ(bundledFontFolder(), kFonts);
    std::vector<std::string> files = bundledFontFiles();
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], kFonts + "/Inter-Bold.otf");
    EXPECT_EQ(files[1], kFonts + "/Inter-Light.otf");
    EXPECT_EQ(files[2], kFonts + "/Inter-Regular.otf");
}

TEST_F(TextTest, WidthAndMetricsMatchTheBundledFontFiles) {
    struct Case {
        const char16_t* name;
        const char* file;
    } cases[] = {{kBundledFontRegular, "Inter-Regular.otf"},
                 {kBundledFontLight, "Inter-Light.otf"},
                 {kBundledFontBold, "Inter-Bold.otf"}};
    for (const Case& c : cases) {
        FontFile file(c.file);
        ASSERT_TRUE(file.ok()) << c.file;
        Font* f = font(c.name, 12);
        EXPECT_EQ(fontFamilyName(f), u"Inter") << c.file;
        EXPECT_DOUBLE_EQ(fontSize(f), 12);
        EXPECT_NEAR(width(u"A", f), file.advance('A', 12), 1e-3) << c.file;
        EXPECT_NEAR(width(u"mm", f), 2 * file.advance('m', 12), 1e-3) << c.file;
        EXPECT_NEAR(fontAscent(f), file.ascender(12), 0.01) << c.file;
        EXPECT_NEAR(fontDescent(f), file.descender(12), 0.01) << c.file;

        TextLine* line = createTextLine(u"Hg", 2, TextAttributes{f, nullptr});
        const TypographicBounds b = typographicBounds(line);
        EXPECT_NEAR(b.ascent, fontAscent(f), 0.01);
        EXPECT_NEAR(b.descent, fontDescent(f), 0.01);
        release(line);
        release(f);
    }
}

// A name and size asked for again is served from what was made the first time: each face and
// size keeps its own metrics however the requests interleave, and a font outlives the release
// of the others made for the same name.
TEST_F(TextTest, FontsAskedAgainKeepTheirFaceAndSize) {
    struct Case {
        const char16_t* name;
        const char* file;
        double size;
    } cases[] = {{kBundledFontRegular, "Inter-Regular.otf", 12},
                 {kBundledFontBold, "Inter-Bold.otf", 12},
                 {kBundledFontRegular, "Inter-Regular.otf", 31},
                 {kBundledFontLight, "Inter-Light.otf", 31}};
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            FontFile file(c.file);
            ASSERT_TRUE(file.ok()) << c.file;
            Font* earlier = font(c.name, c.size);
            Font* f = font(c.name, c.size);
            release(earlier);
            EXPECT_DOUBLE_EQ(fontSize(f), c.size);
            EXPECT_NEAR(width(u"mm", f), 2 * file.advance('m', c.size), 1e-3)
                << c.file << " at " << c.size << ", round " << round;
            EXPECT_NEAR(fontAscent(f), file.ascender(c.size), 0.01) << c.file;
            release(f);
        }
    }
}

TEST_F(TextTest, SegoeNamesFallBackToAFamilyWithoutSegoe) {
    for (const std::u16string name : {u"Segoe UI", u"Segoe UI Light"}) {
        Font* f = font(name, 12);
        ASSERT_NE(f, nullptr);
        const std::u16string family = fontFamilyName(f);
        EXPECT_FALSE(family.empty());
        EXPECT_EQ(family.find(u"Segoe"), std::u16string::npos);
        release(f);
    }
}

TEST_F(TextTest, BoldCopyIsTheBundledBoldFace) {
    Font* regular = font(u"Inter", 20);
    Font* bold = createCopyWithBoldTrait(regular, 20);
    Font* shipped = font(kBundledFontBold, 20);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(fontFamilyName(bold), u"Inter");
    EXPECT_DOUBLE_EQ(width(u"Vex", bold), width(u"Vex", shipped));
    EXPECT_GT(width(u"Vex", bold), width(u"Vex", regular));
    release(regular);
    release(bold);
    release(shipped);
}

TEST_F(TextTest, GlyphRunsCarryGlyphIdsAndPositions) {
    FontFile file("Inter-Regular.otf");
    Font* f = font(kBundledFontRegular, 10);
    TextLine* line = createTextLine(u"HHm", 3, TextAttributes{f, nullptr});
    ASSERT_EQ(glyphRunCount(line), 1u);
    const GlyphRun* run = glyphRunAt(line, 0);
    ASSERT_EQ(runGlyphCount(run), 3u);
    EXPECT_EQ(fontFamilyName(runFont(run)), u"Inter");
    EXPECT_EQ(runGlyphs(run)[0], file.glyph('H'));
    EXPECT_EQ(runGlyphs(run)[2], file.glyph('m'));
    EXPECT_DOUBLE_EQ(runPositions(run)[0].x, 0);
    EXPECT_NEAR(runPositions(run)[1].x, file.advance('H', 10), 1e-3);
    EXPECT_NEAR(runPositions(run)[2].x, 2 * file.advance('H', 10), 1e-3);
    EXPECT_DOUBLE_EQ(runPositions(run)[2].y, 0);
    release(line);
    release(f);
}

// Only the bundled faces are ever seen: a character none of them has is the face's .notdef,
// whatever the system's fonts hold (the fallback among bundled faces: FontFallbackTest).
TEST_F(TextTest, CharactersNoBundledFaceHasAreTheFacesNotdef) {
    FontFile file("Inter-Regular.otf");
    Font* f = font(kBundledFontRegular, 10);
    const std::u16string text = u"A\u2603B"; // a snowman: in no Inter face
    TextLine* line = createTextLine(text.data(), text.size(), TextAttributes{f, nullptr});
    ASSERT_EQ(glyphRunCount(line), 1u);
    const GlyphRun* run = glyphRunAt(line, 0);
    EXPECT_EQ(fontFamilyName(runFont(run)), u"Inter");
    ASSERT_EQ(runGlyphCount(run), 3u);
    EXPECT_EQ(runGlyphs(run)[0], file.glyph('A'));
    EXPECT_EQ(runGlyphs(run)[1], 0u);
    EXPECT_EQ(runGlyphs(run)[2], file.glyph('B'));
    EXPECT_GT(runPositions(run)[2].x, width(u"A", f)); // the .notdef box takes room
    release(line);
    release(f);
}

TEST_F(TextTest, UnknownNamesGetTheBundledRegularFace) {
    Font* regular = font(kBundledFontRegular, 12);
    for (const std::u16string name : {u"No Such Face", u"", u"DejaVu Sans"}) {
        Font* f = font(name, 12);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(fontFamilyName(f), u"Inter");
        EXPECT_DOUBLE_EQ(width(u"Hamburg", f), width(u"Hamburg", regular));
        release(f);
    }
    release(regular);
}

// PostScript name, full name and family name, without regard to case; a family alone gives its
// regular face.
TEST_F(TextTest, FacesAreFoundByEachOfTheirNames) {
    struct Case {
        const char16_t* name;
        const char16_t* face;
    } cases[] = {{u"Inter-Light", kBundledFontLight},
                 {u"inter-bold", kBundledFontBold},
                 {u"Inter Light", kBundledFontLight},
                 {u"INTER BOLD", kBundledFontBold},
                 {u"Inter", kBundledFontRegular}};
    for (const Case& c : cases) {
        Font* f = font(c.name, 12);
        Font* expected = font(c.face, 12);
        EXPECT_DOUBLE_EQ(width(u"Hamburg", f), width(u"Hamburg", expected))
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        release(expected);
        release(f);
    }
    // The three faces differ in width, so the cases above tell them apart.
    Font* light = font(kBundledFontLight, 12);
    Font* regular = font(kBundledFontRegular, 12);
    Font* bold = font(kBundledFontBold, 12);
    EXPECT_LT(width(u"Hamburg", light), width(u"Hamburg", regular));
    EXPECT_LT(width(u"Hamburg", regular), width(u"Hamburg", bold));
    release(bold);
    release(regular);
    release(light);
}

TEST_F(TextTest, OddTextGivesAClearResult) {
    Font* f = font(kBundledFontRegular, 10);
    TextLine* empty = createTextLine(u"", 0, TextAttributes{f, nullptr});
    EXPECT_EQ(typographicBounds(empty).width, 0);
    EXPECT_EQ(glyphRunCount(empty), 0u);
    release(empty);
    TextLine* none = createTextLine(nullptr, 5, TextAttributes{f, nullptr});
    EXPECT_EQ(typographicBounds(none).width, 0);
    release(none);
    const char16_t lone[] = {u'A', 0xD800, u'B'};
    TextLine* broken = createTextLine(lone, 3, TextAttributes{f, nullptr});
    EXPECT_GT(typographicBounds(broken).width, width(u"AB", f));
    release(broken);
    TextLine* noFont = createTextLine(u"x", 1, TextAttributes{});
    EXPECT_GT(typographicBounds(noFont).width, 0);
    release(noFont);
    release(f);
}

TEST_F(TextTest, GlyphOutlinesStandUprightOnTheBaseline) {
    FontFile file("Inter-Regular.otf");
    Font* f = font(kBundledFontRegular, 100);
    Path* h = createPathForGlyph(f, file.glyph('H'), nullptr);
    Path* p = createPathForGlyph(f, file.glyph('p'), nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(p, nullptr);
    const Rect hb = boundingBox(h), pb = boundingBox(p);
    EXPECT_NEAR(hb.origin.y, 0, 0.01);                    // sits on the baseline
    EXPECT_NEAR(hb.origin.y + hb.size.height, 72.7, 1.5); // cap height above it (y up)
    EXPECT_LT(pb.origin.y, -15);                          // the descender goes below
    const Transform shift{1, 0, 0, 1, 10, 20};
    Path* moved = createPathForGlyph(f, file.glyph('H'), &shift);
    EXPECT_NEAR(boundingBox(moved).origin.y, 20, 0.01);
    EXPECT_EQ(createPathForGlyph(f, file.glyph(' '), nullptr), nullptr);
    release(moved);
    release(h);
    release(p);
    release(f);
}

TEST_F(TextTest, DrawnLineIsUprightInColourAtTheTextPosition) {
    // As the drawing layer draws a string: y-down bitmap, origin moved to the baseline,
    // y flipped back up, text position (0, 0).
    Context* ctx = topDownBitmap(60, 60);
    Font* f = font(kBundledFontRegular, 40);
    const double red[4] = {1, 0, 0, 1};
    ColorSpace* space = createDeviceRGBColorSpace();
    Color* colour = createColor(space, red);
    TextLine* line = createTextLine(u"L", 1, TextAttributes{f, colour});
    drawAt(ctx, line, 10, 50);

    // The L's stem runs up from the baseline at row 50; its foot lies along the baseline.
    const int stemX = 10 + 6, footX = 10 + 18;
    EXPECT_EQ(pixelAt(ctx, stemX, 25), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(ctx, footX, 48), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(ctx, footX, 25).a, 0);
    EXPECT_EQ(pixelAt(ctx, stemX, 55).a, 0);
    release(line);
    release(colour);
    release(space);
    release(f);
    release(ctx);
}

// Lines are shaped once per font and string and then shared: each still has its own font and
// colour, and outlives the others.
TEST_F(TextTest, LinesOfOneStringKeepTheirOwnFontAndColour) {
    Font* small = font(kBundledFontRegular, 20);
    Font* large = font(kBundledFontRegular, 40);
    EXPECT_NEAR(width(u"LL", large), 2 * width(u"LL", small), 0.01);
    EXPECT_GT(width(u"LL", small), width(u"L", small));

    Context* ctx = topDownBitmap(100, 60);
    ColorSpace* space = createDeviceRGBColorSpace();
    const double red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    Color* redColour = createColor(space, red);
    Color* blueColour = createColor(space, blue);
    TextLine* first = createTextLine(u"L", 1, TextAttributes{large, redColour});
    TextLine* second = createTextLine(u"L", 1, TextAttributes{large, blueColour});
    release(first); // the second line's shape lives on
    drawAt(ctx, second, 50, 50);
    TextLine* third = createTextLine(u"L", 1, TextAttributes{large, redColour});
    drawAt(ctx, third, 0, 50);
    EXPECT_EQ(pixelAt(ctx, 6, 25), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(ctx, 56, 25), (Rgba{0, 0, 255, 255}));
    release(third);
    release(second);
    release(blueColour);
    release(redColour);
    release(space);
    release(ctx);
    release(large);
    release(small);
}

// A line whose origin lies outside the clip still shows the glyphs that reach into it.
TEST_F(TextTest, GlyphsReachingIntoTheClipAreDrawn) {
    Context* ctx = topDownBitmap(60, 60);
    Font* f = font(kBundledFontRegular, 40);
    TextLine* line = createTextLine(u"L", 1, TextAttributes{f, nullptr});
    clipToRect(ctx, Rect{{0, 20}, {60, 10}}); // rows 20 to 29
    drawAt(ctx, line, 10, 50);                // the baseline 20 rows below the clip
    EXPECT_EQ(pixelAt(ctx, 16, 25), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(ctx, 16, 35).a, 0);
    release(line);
    release(f);
    release(ctx);
}

} // namespace
