#include "FontFile.h"
#include "Pixels.h"
#include "zel/gdiplus/Gdiplus.h"
#include "zel/platform/Font.h"
#include "zel/platform/Path.h"
#include "zel/platform/TextLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Gdiplus;

namespace {

class GdiplusText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zel::platform::setBundledFontFolder(kFonts); }
};

// The rows and columns that hold ink (alpha above half) in a bitmap.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
};

Ink inkOf(zel::platform::Context* ctx, int width, int height) {
    Ink ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixelAt(ctx, x, y).a > 127) {
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
                ink.right = std::max(ink.right, x);
                if (ink.top < 0)
                    ink.top = y;
                ink.bottom = y;
            }
    return ink;
}

// Where "H" at 20 units lands when drawn into `layout` with `format`.
Ink drawH(const RectF& layout, const StringFormat* format) {
    zel::platform::Context* ctx = topDownBitmap(200, 100);
    {
        Graphics g(ctx);
        Font font(L"Segoe UI", 20);
        SolidBrush black(Color(255, 0, 0, 0));
        g.DrawString(L"H", -1, &font, layout, format, &black);
    }
    const Ink ink = inkOf(ctx, 200, 100);
    zel::platform::release(ctx);
    return ink;
}

// The width of a line whose advances differ from weight to weight.
double lineWidth(const zel::platform::Font* f) {
    const std::u16string text = u"Wmm";
    zel::platform::TextLine* line = zel::platform::createTextLine(text.data(), text.size(), {f});
    const double width = zel::platform::typographicBounds(line).width;
    zel::platform::release(line);
    return width;
}

TEST_F(GdiplusText, SegoeNamesFallBackToTheBundledFaces) {
    const struct {
        const wchar_t* name;
        int style;
        const char16_t* face;
    } cases[] = {
        {L"Segoe UI", 0, zel::platform::kBundledFontRegular},
        {L"Segoe UI", 7, zel::platform::kBundledFontRegular},
        {L"Segoe UI", 1, zel::platform::kBundledFontBold},
        {L"Segoe UI Light", 0, zel::platform::kBundledFontLight},
        {L"Segoe UI Light", 1, zel::platform::kBundledFontLight}, // stays light
    };
    std::set<double> widths;
    for (const auto& c : cases) {
        zel::platform::Font* got = font(c.name, 12, c.style);
        const std::u16string face = c.face;
        zel::platform::Font* expected =
            zel::platform::createFontWithName(face.data(), face.size(), 12);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(zel::platform::fontFamilyName(got), zel::platform::fontFamilyName(expected));
        EXPECT_DOUBLE_EQ(lineWidth(got), lineWidth(expected)) << c.style;
        EXPECT_DOUBLE_EQ(zel::platform::fontSize(got), 12);
        widths.insert(lineWidth(expected));
        zel::platform::release(got);
        zel::platform::release(expected);
    }
    EXPECT_EQ(widths.size(), 3u); // the three faces are told apart

    // A name the platform has is taken as it is; style 1 asks for its bold copy.
    zel::platform::Font* inter = font(L"Inter", 12, 0);
    zel::platform::Font* interBold = font(L"Inter", 12, 1);
    EXPECT_GT(lineWidth(interBold), lineWidth(inter));
    zel::platform::release(inter);
    zel::platform::release(interBold);
}

TEST_F(GdiplusText, MeasureStringAddsAThirdOfTheSizeToTheAdvance) {
    const FontFile file("Inter-Regular.otf");
    ASSERT_TRUE(file.ok());
    zel::platform::Context* ctx = topDownBitmap(10, 10);
    Graphics g(ctx);
    Font font(L"Segoe UI", 12);
    RectF box;
    g.MeasureString(L"A", -1, &font, PointF(3, 4), nullptr, &box);
    EXPECT_FLOAT_EQ(box.X, 3);
    EXPECT_FLOAT_EQ(box.Y, 4);
    EXPECT_NEAR(box.Width, file.advance('A', 12) + 4, 1e-3);
    EXPECT_NEAR(box.Height, file.ascender(12) + file.descender(12), 1e-3);

    // The length counts UTF-16 units: 3 of five letters, 10 is all of them.
    RectF three, abc, ten, all;
    g.MeasureString(L"ABCDE", 3, &font, PointF(), nullptr, &three);
    g.MeasureString(L"ABC", -1, &font, PointF(), nullptr, &abc);
    g.MeasureString(L"ABCDE", 10, &font, PointF(), nullptr, &ten);
    g.MeasureString(L"ABCDE", -1, &font, PointF(), nullptr, &all);
    EXPECT_FLOAT_EQ(three.Width, abc.Width);
    EXPECT_FLOAT_EQ(ten.Width, all.Width);
    EXPECT_GT(all.Width, abc.Width);
    RectF empty;
    g.MeasureString(nullptr, -1, &font, PointF(), nullptr, &empty);
    EXPECT_FLOAT_EQ(empty.Width, 4);
    zel::platform::release(ctx);
}

TEST_F(GdiplusText, DrawStringPlacesTheLineBoxAtTheLayoutOrCentresIt) {
    const FontFile file("Inter-Regular.otf");
    const double ascent = file.ascender(20), descent = file.descender(20);
    StringFormat far;
    far.alignment = 2;
    far.lineAlignment = 2;
    const Ink plain = drawH(RectF(40, 20, 100, 50), nullptr);
    const Ink farInk = drawH(RectF(40, 20, 100, 50), &far);
    EXPECT_EQ(plain.left, farInk.left);
    EXPECT_EQ(plain.bottom, farInk.bottom);
    // "H" stands on the baseline at the top of the box plus the ascent.
    // The last row more than half covered lies within a pixel above the baseline.
    EXPECT_NEAR(plain.bottom + 0.5, 20 + ascent, 1.0);
    EXPECT_GE(plain.left, 40);
    EXPECT_LE(plain.left, 43); // its left side bearing only
    const Ink moved = drawH(RectF(50, 30, 100, 50), nullptr);
    EXPECT_EQ(moved.left, plain.left + 10);
    EXPECT_EQ(moved.bottom, plain.bottom + 10);

    // Centred in a box 18 high: the baseline at Y + (18 - ascent - descent) / 2 + ascent.
    StringFormat centred;
    centred.alignment = 1;
    centred.lineAlignment = 1;
    const Ink mid = drawH(RectF(40, 20, 100, 18), &centred);
    const double baseline = 20 + (18 - ascent - descent) / 2 + ascent;
    EXPECT_NEAR(mid.bottom + 0.5, baseline, 1.0);
    const double width = file.advance('H', 20);
    EXPECT_NEAR(mid.left - plain.left, (100 - width) / 2, 1.0);
}

TEST_F(GdiplusText, AddStringOutlinesStandUprightBelowTheOrigin) {
    const FontFile file("Inter-Regular.otf");
    FontFamily family(L"Segoe UI");
    GraphicsPath empty, spaces, word;
    empty.AddString(L"", -1, &family, 0, 30, PointF(5, 5), nullptr);
    spaces.AddString(L"   ", -1, &family, 0, 30, PointF(5, 5), nullptr);
    EXPECT_TRUE(zel::platform::isEmpty(empty.platformPath()));
    EXPECT_TRUE(zel::platform::isEmpty(spaces.platformPath()));

    word.AddString(L"Hg", -1, &family, 0, 30, PointF(10, 100), nullptr);
    const RectF b = word.GetBounds();
    const double baseline = 100 + file.ascender(30);
    EXPECT_GT(b.Y, 100);                     // the top of the H below the top of the line box
    EXPECT_LT(b.Y, baseline - 15);           // and well above the baseline: upright
    EXPECT_GT(b.Y + b.Height, baseline + 3); // the g's tail below the baseline
    EXPECT_NEAR(b.X, 10 + 1.5, 1.5);

    GraphicsPath cut;
    cut.AddString(L"Hgxyz", 2, &family, 0, 30, PointF(10, 100), nullptr);
    EXPECT_FLOAT_EQ(cut.GetBounds().Width, b.Width);
}

} // namespace
