#pragma once

#include "zel/platform/Geometry.h"

#include <cstddef>
#include <cstdint>

namespace zel::platform {

struct Color;
struct Context;
struct Font;

struct TextAttributes {
    const Font* font = nullptr;
    const Color* foreground = nullptr; // null: opaque black
};

// One line of UTF-16 text laid out with one font; a character the font lacks comes from
// another bundled face that has it (a run of its own), else it is the font's .notdef glyph.
// A null font is the fallback face at 12 pt.
struct TextLine;
struct GlyphRun;

TextLine* createTextLine(const char16_t* text, std::size_t length,
                         const TextAttributes& attributes);
void release(TextLine* line);

struct TypographicBounds {
    double width = 0;
    double ascent = 0;
    double descent = 0;
};
TypographicBounds typographicBounds(const TextLine* line);

std::size_t glyphRunCount(const TextLine* line);
// Owned by the line.
const GlyphRun* glyphRunAt(const TextLine* line, std::size_t index);
const Font* runFont(const GlyphRun* run); // owned by the line
std::size_t runGlyphCount(const GlyphRun* run);
const std::uint32_t* runGlyphs(const GlyphRun* run);
// Glyph origins relative to the line's origin on the baseline, y up.
const Point* runPositions(const GlyphRun* run);

// Draws the line with its baseline origin at the context's text position (through the
// text matrix), glyphs upright in a y-up user space.
void drawLine(Context* context, const TextLine* line);

} // namespace zel::platform
