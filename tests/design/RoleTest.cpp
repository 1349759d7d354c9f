// How colour roles reach buttons and knobs.
#include "Canvas.h"
#include "zel/design/Design.h"

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

class Roles : public DesignTest {};

// The order matters: the unlit test reads its accent samples by index, so cyan, amber, magenta,
// red and green must stay at 0 to 4.
const ColorRole kAllRoles[] = {ColorRole::cyan, ColorRole::amber, ColorRole::magenta,
                               ColorRole::red, ColorRole::green};
// Built from a raw number by a cast, so the drawing code receives a role that was not picked by
// name.
const ColorRole kRole7 = static_cast<ColorRole>(7);

// A button of (20, 20, 100, 40): body rows 20 to 59, accent line at y 58.2 from x 26 to 114.
void button(Canvas& c, ColorRole role, bool lit, const wchar_t* label = L"") {
    drawButton(c.g, RectF(20, 20, 100, 40), label, role, lit);
}

// Compares whole images, so body, label and accent line must all match. Both lit states are tried
// because they use different colours.
TEST_F(Roles, Role7DrawsExactlyAsCyan) {
    for (bool lit : {false, true}) {
        Canvas seven(140, 80), cyanButton(140, 80);
        button(seven, kRole7, lit, L"OUT");
        button(cyanButton, ColorRole::cyan, lit, L"OUT");
        EXPECT_TRUE(sameImage(seven, cyanButton)) << (lit ? "lit" : "unlit");
    }
    // Knobs need their own check because they treat roles differently from buttons: red and green
    // have their own accents on a button but not on a knob.
    Canvas seven(140, 140), cyanKnob(140, 140);
    drawKnob(seven.g, 70, 70, 42, 0.4, kRole7, true);
    drawKnob(cyanKnob.g, 70, 70, 42, 0.4, ColorRole::cyan, true);
    EXPECT_TRUE(sameImage(seven, cyanKnob));
}

TEST_F(Roles, UnlitButtonsShareOneBodyAndDifferOnlyOnTheAccentLine) {
    // Cyan is the reference and is also drawn again as role 0, so the loop shows too that repeated
    // drawing gives identical pixels.
    Canvas reference(140, 80);
    button(reference, ColorRole::cyan, false, L"LO-FI");
    // The grey body, 2.5 rows below its top: (37, 41, 42) to (20, 23, 24) over 39 rows.
    EXPECT_TRUE(near(reference.at(70, 22), Rgba{36, 40, 41, 255}, 1)) << reference.at(70, 22);

    Rgba accents[5];
    for (int i = 0; i < 5; ++i) {
        Canvas c(140, 80);
        button(c, kAllRoles[i], false, L"LO-FI");
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // The exempt box is a little larger than the line itself (y 58.2, x 26 to 114) to
                // leave room for its thickness, ends and soft edges.
                const bool onAccentLine = y >= 57 && y <= 59 && x >= 24 && x <= 115;
                // The assertion inside ends the test at the first differing pixel; otherwise one
                // wrong body colour could report thousands of the 11200 pixels.
                if (!onAccentLine) {
                    ASSERT_EQ(c.at(x, y), reference.at(x, y))
                        << "role " << i << " at " << x << ", " << y;
                }
            }
        accents[i] = c.at(70, 58);
    }
    // Each line shows its own accent: cyan, amber, magenta, red, green.
    const Rgba& cy = accents[0];
    const Rgba& am = accents[1];
    const Rgba& ma = accents[2];
    const Rgba& re = accents[3];
    const Rgba& gr = accents[4];
    // Only the order of the channels and their distances are checked here; the exact accent
    // colours are checked on the lit buttons.
    EXPECT_TRUE(cy.b > cy.r + 40 && cy.g > cy.r + 40) << cy;
    EXPECT_TRUE(am.r > am.g && am.g > am.b + 20) << am;
    EXPECT_TRUE(ma.r > ma.b && ma.b > ma.g + 20) << ma;
    EXPECT_TRUE(re.r > re.g + 40 && re.g == re.b) << re;
    EXPECT_TRUE(gr.g > gr.r + 40 && gr.g > gr.b + 20) << gr;
}

// Lit: the role's body gradient, top (255, t) to bottom (255, b) over rows 20 to 59, and an
// opaque accent line.
TEST_F(Roles, LitButtonsShowTheRoleBodyAndAccent) {
    struct Case {
        ColorRole role;
        Rgba top, bottom, accent;
    };
    const Case cases[] = {
        {ColorRole::cyan, {32, 86, 91, 255}, {16, 41, 44, 255}, {0, 225, 233, 255}},
        {ColorRole::amber, {101, 80, 34, 255}, {51, 39, 14, 255}, {255, 193, 67, 255}},
        {ColorRole::magenta, {100, 38, 77, 255}, {51, 19, 40, 255}, {232, 49, 165, 255}},
        {ColorRole::red, {100, 42, 42, 255}, {51, 21, 21, 255}, {255, 75, 75, 255}},
        {ColorRole::green, {36, 84, 58, 255}, {17, 43, 28, 255}, {77, 222, 130, 255}},
    };
    for (const Case& k : cases) {
        Canvas c(140, 80);
        // No label is passed, so the sample at (70, 30) in the middle column shows the body and
        // not a glyph.
        button(c, k.role, true);
        // Row 30 is at t = 10.5 / 39 of the gradient.
        const double t = 10.5 / 39;
        // For cyan, t is about 0.269, so red goes from 32 towards 16 and gives 27.7, rounded to
        // 28; the whole body colour becomes (28, 74, 78).
        auto mix = [t](int a, int b) {
            return static_cast<int>(std::lround(a + (b - a) * t));
        };
        const Rgba body{mix(k.top.r, k.bottom.r), mix(k.top.g, k.bottom.g),
                        mix(k.top.b, k.bottom.b), 255};
        EXPECT_TRUE(near(c.at(70, 30), body, 2)) << c.at(70, 30) << " not " << body;
        EXPECT_TRUE(near(c.at(70, 58), k.accent, 1)) << c.at(70, 58) << " not " << k.accent;
    }
}

// The ring's colour at the top of a knob of radius 120 (ring rows 8.15 to 12.85): a quarter
// of the way along its diagonal gradient.
TEST_F(Roles, KnobRingsKnowThreeAccents) {
    struct Case {
        ColorRole role;
        Rgba start, end;
    };
    // Shared by three rows of the table, because red and green rings are expected to use the cyan
    // gradient.
    const Rgba cyanStart{0, 233, 239, 255}, cyanEnd{0, 177, 203, 255};
    const Case cases[] = {
        {ColorRole::cyan, cyanStart, cyanEnd},
        {ColorRole::amber, {255, 203, 82, 255}, {220, 153, 34, 255}},
        {ColorRole::magenta, {234, 66, 185, 255}, {210, 24, 160, 255}},
        {ColorRole::red, cyanStart, cyanEnd},
        {ColorRole::green, cyanStart, cyanEnd},
    };
    for (const Case& k : cases) {
        Canvas c(300, 280);
        // The centre at y 130.5 puts the middle of the ring at 130.5 - 120 = 10.5, the centre of
        // pixel row 10, so that row is fully covered.
        drawKnob(c.g, 150, 130.5f, 120, 0.5, k.role, true);
        // For amber this gives (246, 191, 70): the green channel is exactly 190.5, which lround
        // takes up to 191.
        auto mix = [](int a, int b) {
            return static_cast<int>(std::lround(a + (b - a) * 0.25));
        };
        const Rgba expected{mix(k.start.r, k.end.r), mix(k.start.g, k.end.g),
                            mix(k.start.b, k.end.b), 255};
        EXPECT_TRUE(near(c.at(150, 10), expected, 2)) << c.at(150, 10) << " not " << expected;
    }
}

// Extends the single ring pixel checked above to the whole knob.
TEST_F(Roles, RedAndGreenKnobsAreCyanKnobs) {
    Canvas cyanKnob(140, 140);
    drawKnob(cyanKnob.g, 70, 70, 42, 0.8, ColorRole::cyan, true);
    for (ColorRole role : {ColorRole::red, ColorRole::green}) {
        Canvas c(140, 140);
        drawKnob(c.g, 70, 70, 42, 0.8, role, true);
        EXPECT_TRUE(sameImage(c, cyanKnob)) << static_cast<int>(role);
    }
}

} // namespace
