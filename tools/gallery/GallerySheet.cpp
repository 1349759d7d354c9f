/*
 * Lays out the design kit's elements in fixed horizontal bands, each drawn by a helper that gets
 * its top edge or, for the header, starts at the top of the sheet. drawSheet paints the surface
 * first and then calls the helpers from top to bottom, so the bands lie over the background.
 * Positions are plain numbers in base units, and the caller's transform does the scaling. The
 * helpers share nothing but the Graphics object, and those that move or clip it put its state back
 * before the next element.
 */
#include "GallerySheet.h"

#include "zel/design/Design.h"
#include "zel/gdiplus/Gdiplus.h"

#include <limits>

namespace ztv::gallery {

using namespace Gdiplus;
using namespace zel::design::win;

namespace {

// A caption centred on `rect`.
void caption(Graphics& g, const wchar_t* text, const RectF& rect) {
    drawText(g, text, rect, 11, scaleColor, false, false);
}

// The header with both titles, and the logo as the editor shows it: its strokes only,
// clipped and shifted as there, at the editor's opening scale of 0.75.
void drawHeaders(Graphics& g) {
    drawHeader(g, 620, L"Tor", L"Vex", 0.8f);
    caption(g, L"header, titles \"Tor\" \"Vex\"", RectF(30, 58, 560, 16));

    const GraphicsState state = g.Save();
    g.TranslateTransform(700, 10);
    g.ScaleTransform(0.75f, 0.75f);
    // The clip is fixed in the coordinates in force here: x from 20 to 104 at 0.75 past 700 covers
    // 715 to 778 on the sheet. The shift after it moves the header under the clip, not the clip
    // itself.
    g.IntersectClip(RectF(20, 10, 84, 35));
    g.TranslateTransform(-15, 6);
    drawHeader(g, 1000, nullptr, nullptr, 0.8f);
    g.Restore(state);
    caption(g, L"logo at 0.75", RectF(700, 58, 90, 16));

    // Saved again because the shift would otherwise carry over to the caption and all later bands.
    // The header spans 820 to 1300, inside the sheet's 1320.
    const GraphicsState shifted = g.Save();
    g.TranslateTransform(820, 0);
    drawHeader(g, 480, nullptr, nullptr, 0);
    g.Restore(shifted);
    caption(g, L"empty titles", RectF(850, 58, 420, 16));
}

// The role is a plain number, cast to ColorRole when drawn, so the table can list a role by number
// alone.
struct RoleSample {
    int role;
    const wchar_t* label;
};

const RoleSample kRoles[] = {{0, L"CYAN"}, {1, L"AMBER"}, {2, L"MAGENTA"},
                             {3, L"RED"},  {4, L"GREEN"}, {7, L"ROLE 7"}};

void drawButtons(Graphics& g, float top) {
    caption(g, L"buttons: lit above, unlit below", RectF(30, top, 400, 16));
    for (int lit = 0; lit < 2; ++lit) {
        float x = 40;
        for (const RoleSample& sample : kRoles) {
            // The lit row is drawn second but sits on top: with top at 90, lit buttons start at y
            // 114 and unlit ones at 164.
            drawButton(g, RectF(x, top + 24 + 50 * (1 - lit), 96, 34), sample.label,
                       static_cast<ColorRole>(sample.role), lit == 1);
            x += 120;
        }
    }
}

struct KnobAccent {
    ColorRole role;
    const wchar_t* name;
};

void drawKnobs(Graphics& g, float top) {
    // The last two values show what drawKnob makes of a negative number and of NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0, 0.25, 0.5, 1, -0.3, nan};
    const wchar_t* valueNames[] = {L"0", L"0.25", L"0.5", L"1", L"-0.3", L"NaN"};
    const KnobAccent accents[] = {
        {ColorRole::cyan, L"cyan"}, {ColorRole::amber, L"amber"}, {ColorRole::magenta, L"magenta"}};
    for (int v = 0; v < 6; ++v) {
        // Captions are 80 wide and start 40 left of the knob centres below, 130 + 125 * v and 870
        // + 80 * v. Changing a column step means changing it in both loops.
        caption(g, valueNames[v], RectF(90 + 125 * v, top, 80, 16));
        caption(g, valueNames[v], RectF(830 + 80 * v, top, 80, 16));
    }
    float y = top + 85;
    for (const KnobAccent& accent : accents) {
        caption(g, accent.name, RectF(10, y - 8, 50, 16));
        for (int v = 0; v < 6; ++v) {
            drawKnob(g, 130 + 125 * v, y, 42, values[v], accent.role, true);
            drawKnob(g, 870 + 80 * v, y, 22.4f, values[v], accent.role, false);
        }
        y += 135;
    }
}

// Both mark tables hold six entries, the count drawMeters passes for either of them. A table of
// another length needs that count changed too.
const ArcVUMark kGainReductionMarks[] = {{210, L"0"},  {234, L"4"},  {258, L"8"},
                                         {282, L"12"}, {306, L"16"}, {330, L"20"}};
const ArcVUMark kLevelMarks[] = {{210, L"-24"}, {234, L"-12"}, {258, L"0"},
                                 {282, L"+4"},  {306, L"+8"},  {330, L"+12"}};

void drawMeters(Graphics& g, float top) {
    struct Meter {
        const ArcVUMark* marks;
        double needle;
        const wchar_t* name;
    };
    // Needle positions use the numbers of the mark tables: 270 lies halfway between the marks "0"
    // at 258 and "+4" at 282, and 330 is on the last mark.
    const Meter meters[] = {{kGainReductionMarks, 210, L"gain reduction labels, needle 210"},
                            {kLevelMarks, 270, L"level labels, needle 270"},
                            {kLevelMarks, 330, L"level labels, needle 330"}};
    float x = 30;
    for (const Meter& meter : meters) {
        const RectF rect(x, top + 20, 400, 218);
        drawArcVUFace(g, rect);
        drawArcVUScale(g, rect, meter.marks, 6);
        drawArcVUNeedle(g, rect, meter.needle);
        caption(g, meter.name, RectF(x, top, 400, 16));
        x += 430;
    }
}

void drawTextsAndLocks(Graphics& g, float top) {
    struct TextSample {
        bool light, bold;
        const wchar_t* text;
    };
    const TextSample texts[] = {{false, false, L"Regular 27.0 dB"},
                                {true, false, L"Light 27.0 dB"},
                                {false, true, L"Bold 27.0 dB"},
                                {true, true, L"Light+bold 27.0 dB"}};
    caption(g, L"text: regular, light, bold, light and bold (bold wins)", RectF(30, top, 560, 16));
    float x = 30;
    for (const TextSample& t : texts) {
        drawText(g, t.text, RectF(x, top + 24, 180, 30), 19, labelColor, t.light, t.bold);
        x += 190;
    }

    caption(g, L"lock: locked, unlocked, underlined", RectF(820, top, 400, 16));
    drawLock(g, 880, top + 24, true, false);
    drawLock(g, 960, top + 24, false, false);
    drawLock(g, 1040, top + 24, true, true);
    drawLock(g, 1120, top + 24, false, true);
}

} // namespace

// The tops leave room for the band above: the meters end at 640 + 20 + 218 = 878, before the texts
// at 920, which end at 974 of 1000.
void drawSheet(Graphics& g) {
    drawSurface(g, kSheetWidth, kSheetHeight);
    drawHeaders(g);
    drawButtons(g, 90);
    drawKnobs(g, 200);
    drawMeters(g, 640);
    drawTextsAndLocks(g, 920);
}

} // namespace ztv::gallery
