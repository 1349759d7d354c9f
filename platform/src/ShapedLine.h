#pragma once

#include "zel/platform/Geometry.h"
#include "zel/platform/TextLine.h"

#include <pango/pango.h>

#include <memory>
#include <string>
#include <vector>

namespace zel::platform {

struct GlyphRun {
    Font* font = nullptr; // owned
    std::vector<std::uint32_t> glyphs;
    std::vector<Point> positions;
};

// A line of text laid out and shaped with one font description. Never changed once made.
struct ShapedLine {
    PangoLayout* layout = nullptr; // owned
    TypographicBounds bounds;
    Rect ink; // around the drawn glyphs: y down, origin on the baseline at the line's start
    std::vector<GlyphRun> runs;

    ShapedLine() = default;
    ShapedLine(const ShapedLine&) = delete;
    ShapedLine& operator=(const ShapedLine&) = delete;
    ~ShapedLine();
};

// The line for `utf8` in `font` (null: Pango's default). A panel draws the same strings in the
// same fonts many times a second: each pair is shaped once and then shared, kept by the
// KeptStore.
std::shared_ptr<const ShapedLine> shapedLine(const Font* font, const std::string& utf8);

} // namespace zel::platform
