#pragma once

#include "zel/platform/Geometry.h"
#include "zel/platform/TextLine.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace zel::platform {

struct GlyphRun {
    Font* font = nullptr; // owned
    std::vector<std::uint32_t> glyphs;
    std::vector<Point> positions;     // y up
    std::vector<cairo_glyph_t> drawn; // the same glyphs as Cairo draws them, y down
};

// A line of text shaped with one font, runs falling back to other bundled faces for the
// characters it lacks. Never changed once made.
struct ShapedLine {
    TypographicBounds bounds;
    Rect ink; // around the drawn glyphs: y down, origin on the baseline at the line's start
    std::vector<GlyphRun> runs;

    ShapedLine() = default;
    ShapedLine(const ShapedLine&) = delete;
    ShapedLine& operator=(const ShapedLine&) = delete;
    ~ShapedLine();
};

// The line for `utf8` in `font` (null: the fallback face at 12 pt). A panel draws the same
// strings in the same fonts many times a second: each pair is shaped once and then shared,
// kept by the KeptStore.
std::shared_ptr<const ShapedLine> shapedLine(const Font* font, const std::string& utf8);

} // namespace zel::platform
