/*
 * Pairs a shaped line, which may be shared, with a colour of its own, and draws the pair on a
 * context. createTextLine turns the UTF-16 text into UTF-8 and has shapedLine supply the glyphs;
 * the accessors then read straight from that result, answering null, zero or empty bounds for a
 * null line or run. drawLine places the same glyphs with the context's text position and text
 * matrix.
 */
#include "zel/platform/TextLine.h"
#include "ColorRecord.h"
#include "ContextRecord.h"
#include "FontRecord.h"
#include "ShapedLine.h"
#include "Utf.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zel::platform {

struct TextLine {
    std::shared_ptr<const ShapedLine> shaped;
    double foreground[4] = {0, 0, 0, 1};
};

TextLine* createTextLine(const char16_t* text, std::size_t length,
                         const TextAttributes& attributes) {
    auto* line = new TextLine();
    colorComponents(attributes.foreground, line->foreground);
    // A null text counts as empty whatever `length` says.
    line->shaped = shapedLine(attributes.font, utf8FromUtf16(text, text ? length : 0));
    return line;
}

void release(TextLine* line) {
    delete line;
}

TypographicBounds typographicBounds(const TextLine* line) {
    return line ? line->shaped->bounds : TypographicBounds{};
}

std::size_t glyphRunCount(const TextLine* line) {
    return line ? line->shaped->runs.size() : 0;
}

// The run lies inside the shaped line, so the pointer must not outlive what holds that; an index
// past the end gives null.
const GlyphRun* glyphRunAt(const TextLine* line, std::size_t index) {
    return line && index < line->shaped->runs.size() ? &line->shaped->runs[index] : nullptr;
}

const Font* runFont(const GlyphRun* run) {
    return run ? run->font : nullptr;
}

std::size_t runGlyphCount(const GlyphRun* run) {
    return run ? run->glyphs.size() : 0;
}

const std::uint32_t* runGlyphs(const GlyphRun* run) {
    return run ? run->glyphs.data() : nullptr;
}

const Point* runPositions(const GlyphRun* run) {
    return run ? run->positions.data() : nullptr;
}

namespace {

// Whether glyphs inside `ink` (in cairo's current user space) can show through the clip.
bool inkMissesClip(Context* ctx, const Rect& ink) {
    if (isNullRect(ink) || ink.size.width <= 0 || ink.size.height <= 0)
        return false;
    // An inside-out box, so the first corner sets all four sides.
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    // Bit 0 picks the right side and bit 1 the bottom, so corner 3 is both. All four are needed:
    // under a rotation any of them can be the outermost.
    for (int corner = 0; corner < 4; ++corner) {
        double x = ink.origin.x + (corner & 1 ? ink.size.width : 0);
        double y = ink.origin.y + (corner & 2 ? ink.size.height : 0);
        cairo_user_to_device(ctx->cr, &x, &y);
        x1 = std::min(x1, x), x2 = std::max(x2, x);
        y1 = std::min(y1, y), y2 = std::max(y2, y);
    }
    // A pixel of antialiasing around the glyphs.
    return missesClip(ctx, Rect{{x1 - 1, y1 - 1}, {x2 - x1 + 2, y2 - y1 + 2}});
}

} // namespace

void drawLine(Context* ctx, const TextLine* line) {
    if (!ctx || !line || line->shaped->runs.empty() || ctx->state.singular)
        return;
    drawsAnywhere(ctx);
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_translate(cr, ctx->textPosition.x, ctx->textPosition.y);
    const Transform& tm = ctx->textMatrix;
    cairo_matrix_t m;
    cairo_matrix_init(&m, tm.a, tm.b, tm.c, tm.d, tm.tx, tm.ty);
    // The inversion is only a test, since transforming by a singular matrix would put the cairo
    // context into a lasting error state. It overwrites `m`, which is why the matrix is filled in
    // again below.
    if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) {
        cairo_matrix_init(&m, tm.a, tm.b, tm.c, tm.d, tm.tx, tm.ty);
        cairo_transform(cr, &m);
        cairo_scale(cr, 1, -1); // glyphs are laid out y-down; the user space is y-up
        // Asked only once the transforms are in place, because the ink box is in glyph coordinates
        // and is mapped through the current matrix.
        if (inkMissesClip(ctx, line->shaped->ink)) {
            cairo_restore(cr);
            return;
        }
        cairo_set_source_rgba(cr, line->foreground[0], line->foreground[1], line->foreground[2],
                              line->foreground[3]);
        throughClips(ctx, 0, [&] {
            for (const GlyphRun& run : line->shaped->runs) {
                cairo_set_scaled_font(cr, run.font->sized->scaled);
                cairo_show_glyphs(cr, run.drawn.data(), static_cast<int>(run.drawn.size()));
            }
        });
    }
    cairo_restore(cr);
}

} // namespace zel::platform
