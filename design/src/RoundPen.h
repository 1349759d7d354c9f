#pragma once

#include "zel/gdiplus/Pen.h"

namespace zel::design::win {

// A solid pen with round caps and joins.
struct RoundPen : Gdiplus::Pen {
    RoundPen(Gdiplus::Color color, float width) : Gdiplus::Pen(color, width) { round = 1; }
};

} // namespace zel::design::win
