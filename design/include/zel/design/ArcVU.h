#pragma once

#include "zel/gdiplus/Geometry.h"

#include <cstddef>

namespace Gdiplus {
class Graphics;
}

namespace zel::design::win {

// The arc VU meter, drawn in a 334 by 182 design space scaled uniformly and centred in the
// caller's rectangle, so the three parts line up for any rectangle. Pivot (167, 172); the
// scale runs from 210 degrees (left) over 270 (straight up) to 330 (right), angles growing
// clockwise on screen. A rectangle that is not finite or has no area draws nothing.

// The scale's ends in degrees: every angle the meter shows lies between them.
constexpr double kArcVULeftAngle = 210;
constexpr double kArcVURightAngle = 330;

// One scale mark: a tick, plus a label centred beyond it unless `label` is null.
struct ArcVUMark {
    double angle;         // degrees; marks outside 210 to 330 (or not finite) are skipped
    const wchar_t* label; // may be null
};

namespace detail {
// Maps the design space into `rect` and turns anti-aliasing on; false, changing nothing,
// when the rectangle is not finite or has no area.
bool arcVUTransform(Gdiplus::Graphics& g, const Gdiplus::RectF& rect);
} // namespace detail

// The dark face, its border and the coloured arc: cyan 210 to 270, amber to 290, magenta
// to 330.
void drawArcVUFace(Gdiplus::Graphics& g, const Gdiplus::RectF& rect);
// Ticks from radius 119 to 139, labels centred at radius 155; nothing for no marks.
void drawArcVUScale(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, const ArcVUMark* marks,
                    std::size_t count);
// The needle at `angle`, limited to 210 to 330 (not finite: 270), and its hub.
void drawArcVUNeedle(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, double angle);

} // namespace zel::design::win
