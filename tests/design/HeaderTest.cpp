#include "Canvas.h"
#include "zel/design/Design.h"

#include <limits>

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

class Header : public DesignTest {};

const Rgba kCyan{0, 225, 233, 255};
const Rgba kAmber{255, 193, 67, 255};
const Rgba kMagenta{232, 49, 165, 255};

// The title region of a header 520 wide: right of the maker line, above the bar.
Ink titleInk(const Canvas& c) {
    return inkIn(c, 360, 0, c.width, 47);
}

bool anyPixel(const Canvas& c, int x0, int y0, int x1, int y1, const Rgba& colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (near(c.at(x, y), colour, 1))
                return true;
    return false;
}

// The bar runs from x 30 to 492 over rows 49 to 50.6: cyan to a quarter, amber at 0.49,
// magenta from three quarters.
TEST_F(Header, BarIsPureCyanThenAmberThenPureMagenta) {
    Canvas c(540, 60);
    drawHeader(c.g, 520, L"Tor", L"Vex", 0.8f);
    for (int x : {30, 80, 144})
        EXPECT_EQ(c.at(x, 49), kCyan) << x;
    for (int x : {377, 440, 491})
        EXPECT_EQ(c.at(x, 49), kMagenta) << x;
    EXPECT_TRUE(near(c.at(256, 49), kAmber, 2)) << c.at(256, 49);
    // Between the stops the colours blend.
    const Rgba between = c.at(200, 49);
    EXPECT_TRUE(between.r > 60 && between.r < 200) << between;
    EXPECT_EQ(c.at(29, 49).a, 0);
    EXPECT_EQ(c.at(492, 49).a, 0);
    EXPECT_EQ(c.at(100, 51).a, 0);
}

// The two pieces stand side by side, the second ending at width - 28; a larger gap moves
// only the first, a negative one (or NaN) acts as 0.
TEST_F(Header, TitlePiecesEndAtTheRightMarginGapApart) {
    Canvas gap0(540, 60), gap10(540, 60), negative(540, 60), notANumber(540, 60);
    drawHeader(gap0.g, 520, L"Tor", L"Vex", 0);
    drawHeader(gap10.g, 520, L"Tor", L"Vex", 10);
    drawHeader(negative.g, 520, L"Tor", L"Vex", -6);
    drawHeader(notANumber.g, 520, L"Tor", L"Vex", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(sameImage(gap0, negative));
    EXPECT_TRUE(sameImage(gap0, notANumber));

    const Ink at0 = titleInk(gap0);
    const Ink at10 = titleInk(gap10);
    ASSERT_TRUE(at0.any());
    EXPECT_GE(at0.right, 490);
    EXPECT_LE(at0.right, 491);
    EXPECT_EQ(at10.right, at0.right);
    EXPECT_EQ(at10.left, at0.left - 10);
    // Line box tops at 9: capitals start a little below.
    EXPECT_GE(at0.top, 9);
    EXPECT_LE(at0.top, 16);
}

TEST_F(Header, WidthMovesTheTitleAndStretchesTheBar) {
    Canvas narrow(600, 60), wide(600, 60);
    drawHeader(narrow.g, 520, L"Tor", L"Vex", 0.8f);
    drawHeader(wide.g, 560, L"Tor", L"Vex", 0.8f);
    EXPECT_EQ(titleInk(wide).right, titleInk(narrow).right + 40);
    EXPECT_EQ(titleInk(wide).left, titleInk(narrow).left + 40);
    EXPECT_EQ(wide.at(531, 49), kMagenta);
    EXPECT_EQ(wide.at(532, 49).a, 0);
}

TEST_F(Header, EmptyTitlesStillDrawLogoSeparatorMakerLineAndBar) {
    Canvas none(540, 60), empty(540, 60);
    drawHeader(none.g, 520, nullptr, nullptr, 0.8f);
    drawHeader(empty.g, 520, L"", L"", 0.8f);
    EXPECT_TRUE(sameImage(none, empty));

    EXPECT_FALSE(titleInk(none).any());
    // The logo in (45, 16) to (113, 34), strokes 3.3 wide: cyan, amber, magenta from the
    // left.
    EXPECT_TRUE(anyPixel(none, 43, 14, 75, 37, kCyan));
    EXPECT_TRUE(anyPixel(none, 64, 14, 91, 37, kAmber));
    EXPECT_TRUE(anyPixel(none, 91, 14, 115, 37, kMagenta));
    EXPECT_FALSE(inkIn(none, 0, 0, 42, 48).any());
    EXPECT_FALSE(inkIn(none, 116, 0, 130, 48).any());
    // The separator at x 132 from y 15 to 35.
    const Ink separator = inkIn(none, 125, 0, 140, 48);
    EXPECT_EQ(separator.left, 131);
    EXPECT_EQ(separator.right, 132);
    EXPECT_EQ(separator.top, 15);
    EXPECT_EQ(separator.bottom, 34);
    // The maker line from x 152, its line box from y 17.8.
    const Ink maker = inkIn(none, 140, 0, 360, 48, 60);
    EXPECT_GE(maker.left, 152);
    EXPECT_LE(maker.left, 154);
    EXPECT_GE(maker.top, 18);
    EXPECT_LE(maker.bottom, 32);
    EXPECT_EQ(none.at(40, 49), kCyan);
}

// Each maker character advances by its measured width plus 1.3: the measure adds a third
// of the size, so the name spans its natural width plus 13 x 5.3 units.
TEST_F(Header, MakerLineIsLetterSpaced) {
    Canvas header(540, 60), plain(540, 60);
    drawHeader(header.g, 520, nullptr, nullptr, 0);
    drawText(plain.g, L"ZELVANE AUDIO", RectF(0, 10, 300, 30), 12, labelColor, false, false);
    const Ink spaced = inkIn(header, 140, 0, 360, 48, 60);
    const Ink natural = inkIn(plain, 0, 0, 540, 60, 60);
    // Twelve gaps between the first and last letters' ink.
    EXPECT_NEAR((spaced.right - spaced.left) - (natural.right - natural.left), 12 * 5.3, 2);
}

} // namespace
