#include "zel/platform/TextLine.h"
#include "ColorRecord.h"
#include "ContextRecord.h"
#include "FontRecord.h"
#include "TextService.h"
#include "Utf.h"

#include <pango/pangocairo.h>

#include <memory>
#include <vector>

namespace zel::platform {

struct GlyphRun {
    Font* font = nullptr; // owned
    std::vector<std::uint32_t> glyphs;
    std::vector<Point> positions;
};

struct TextLine {
    PangoLayout* layout = nullptr;
    double foreground[4] = {0, 0, 0, 1};
    TypographicBounds bounds;
    std::vector<GlyphRun> runs;
};

TextLine* createTextLine(const char16_t* text, std::size_t length,
                         const TextAttributes& attributes) {
    TextService& s = textService();
    auto* line = new TextLine();
    colorComponents(attributes.foreground, line->foreground);
    line->layout = pango_layout_new(s.context);
    pango_layout_set_single_paragraph_mode(line->layout, TRUE);
    if (attributes.font)
        pango_layout_set_font_description(line->layout, attributes.font->desc);
    const std::string utf8 = utf8FromUtf16(text, text ? length : 0);
    pango_layout_set_text(line->layout, utf8.data(), static_cast<int>(utf8.size()));
    if (utf8.empty())
        return line; // an empty line measures 0 and has no runs

    PangoLayoutLine* first = pango_layout_get_line_readonly(line->layout, 0);
    PangoRectangle logical{};
    pango_layout_line_get_extents(first, nullptr, &logical);
    line->bounds.width = static_cast<double>(logical.width) / PANGO_SCALE;
    line->bounds.ascent = static_cast<double>(-logical.y) / PANGO_SCALE;
    line->bounds.descent = static_cast<double>(logical.height + logical.y) / PANGO_SCALE;

    int x = 0;
    for (GSList* item = first->runs; item; item = item->next) {
        auto* glyphItem = static_cast<PangoGlyphItem*>(item->data);
        PangoGlyphString* glyphs = glyphItem->glyphs;
        GlyphRun run;
        const double size = attributes.font ? attributes.font->size : 0;
        run.font = createFontFromPango(glyphItem->item->analysis.font, size);
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& g = glyphs->glyphs[i];
            run.glyphs.push_back(g.glyph);
            run.positions.push_back(
                Point{static_cast<double>(x + g.geometry.x_offset) / PANGO_SCALE,
                      static_cast<double>(-g.geometry.y_offset) / PANGO_SCALE});
            x += g.geometry.width;
        }
        line->runs.push_back(std::move(run));
    }
    return line;
}

void release(TextLine* line) {
    if (!line)
        return;
    for (GlyphRun& run : line->runs)
        release(run.font);
    g_object_unref(line->layout);
    delete line;
}

TypographicBounds typographicBounds(const TextLine* line) {
    return line ? line->bounds : TypographicBounds{};
}

std::size_t glyphRunCount(const TextLine* line) {
    return line ? line->runs.size() : 0;
}

const GlyphRun* glyphRunAt(const TextLine* line, std::size_t index) {
    return line && index < line->runs.size() ? &line->runs[index] : nullptr;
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

void drawLine(Context* ctx, const TextLine* line) {
    if (!ctx || !line || line->runs.empty() || ctx->state.singular)
        return;
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_translate(cr, ctx->textPosition.x, ctx->textPosition.y);
    const Transform& tm = ctx->textMatrix;
    cairo_matrix_t m;
    cairo_matrix_init(&m, tm.a, tm.b, tm.c, tm.d, tm.tx, tm.ty);
    if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) {
        cairo_matrix_init(&m, tm.a, tm.b, tm.c, tm.d, tm.tx, tm.ty);
        cairo_transform(cr, &m);
        cairo_scale(cr, 1, -1); // glyphs are laid out y-down; the user space is y-up
        cairo_set_source_rgba(cr, line->foreground[0], line->foreground[1], line->foreground[2],
                              line->foreground[3]);
        PangoLayoutLine* first = pango_layout_get_line_readonly(line->layout, 0);
        throughClips(ctx, 0, [&] {
            cairo_move_to(cr, 0, 0);
            pango_cairo_show_layout_line(cr, first);
        });
    }
    cairo_restore(cr);
}

} // namespace zel::platform
