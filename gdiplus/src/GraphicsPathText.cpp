/*
 * Adds a string to the path as glyph outlines, so that text can be filled or stroked like any
 * other shape. The text is laid out as a single line, then each glyph's outline is placed at the
 * position the layout gave it. The runs are read out of the line, which is therefore released only
 * after the last glyph.
 */
#include "zel/gdiplus/Font.h"
#include "zel/gdiplus/GraphicsPath.h"
#include "zel/platform/Font.h"
#include "zel/platform/Path.h"
#include "zel/platform/TextLine.h"

namespace Gdiplus {

void GraphicsPath::AddString(const wchar_t* text, int length, const FontFamily* family, int style,
                             float emSize, const PointF& origin, const StringFormat*) {
    zel::platform::Font* made = font(family ? family->name.c_str() : L"", emSize, style);
    if (!made)
        return;
    const double ascent = zel::platform::fontAscent(made);
    const std::u16string units = textUnits(text, length);
    zel::platform::TextLine* line =
        zel::platform::createTextLine(units.data(), units.size(), {made, nullptr});
    for (std::size_t r = 0; r < zel::platform::glyphRunCount(line); ++r) {
        const zel::platform::GlyphRun* run = zel::platform::glyphRunAt(line, r);
        // Glyph numbers mean something only in the font they were laid out with, so the outlines
        // come from the run's font.
        const zel::platform::Font* runFont = zel::platform::runFont(run);
        const std::uint32_t* glyphs = zel::platform::runGlyphs(run);
        const zel::platform::Point* positions = zel::platform::runPositions(run);
        for (std::size_t g = 0; g < zel::platform::runGlyphCount(run); ++g) {
            // Upright in y-down space: the line box's top at origin.Y, the baseline at + ascent.
            const zel::platform::Transform t{
                1, 0, 0, -1, origin.X + positions[g].x, origin.Y + ascent - positions[g].y};
            // With origin.Y 10, ascent 12 and a glyph position of 0, the baseline is at 22, and an
            // outline point 5 above it lands at 17.
            zel::platform::Path* outline =
                zel::platform::createPathForGlyph(runFont, glyphs[g], &t);
            if (!outline)
                continue; // a space
            zel::platform::addPath(path_, nullptr, outline);
            zel::platform::release(outline);
        }
    }
    zel::platform::release(line);
    zel::platform::release(made);
}

} // namespace Gdiplus
