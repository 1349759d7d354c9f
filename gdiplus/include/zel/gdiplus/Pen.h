#pragma once

#include "zel/gdiplus/Brush.h"

#include <cstdint>

namespace Gdiplus {

// A stroke's width, its caps and joins, and the brush that paints its outline.
class Pen {
public:
    Pen(Color color, float width = 1.0f) : own(color), brush(&own), width(width) {}
    // The pen paints with `brush`, which must outlive it.
    Pen(const Brush* brush, float width = 1.0f) : brush(brush), width(width) {}
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    SolidBrush own{Color()};
    const Brush* brush;
    float width;
    std::uint8_t round = 0; // 0: butt caps, mitre joins; 1: round caps and joins
};

} // namespace Gdiplus
