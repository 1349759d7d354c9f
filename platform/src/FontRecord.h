#pragma once

#include "BundledFace.h"
#include "zel/platform/Font.h"

#include <memory>
#include <string>

namespace zel::platform {

// Positions and sizes are worked out in 1/1024 pt, the text layout's unit.
inline constexpr double kUnitsPerPoint = 1024;

// A bundled face at one size: what shaping and drawing need, made once and shared by every
// font of that face and size while the KeptStore keeps it.
struct SizedFace {
    hb_font_t* hb = nullptr;               // scaled to 1/1024 pt
    cairo_scaled_font_t* scaled = nullptr; // unhinted, gray antialiasing, 1 pt = 1 unit
    long ascent = 0;                       // 1/1024 pt above the baseline
    long height = 0;                       // ascent plus descent, 1/1024 pt

    SizedFace() = default;
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;
    ~SizedFace();
};

struct Font {
    const BundledFace* face = nullptr;
    double size = 0;
    std::shared_ptr<const SizedFace> sized;
    // The face and size as a key of fixed length, made once: caches keyed by it are asked on
    // every paint.
    std::string key;
};

// A font for a bundled face at `size`; null when the face cannot be set at any size.
Font* createFontForFace(const BundledFace& face, double size);

} // namespace zel::platform
